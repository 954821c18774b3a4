/*
 * Reads and writes string settings through a backend under the fixed app and section names; an
 * unwritten key reads as the fallback.
 */
#include "shell/settings.h"

namespace shell {

QString readSetting(platform::SettingsBackend& store, const QString& key, const QString& fallback) {
    return store.read(kSettingsApp, kSettingsSection, key).value_or(fallback);
}

void saveSetting(platform::SettingsBackend& store, const QString& key, const QString& value) {
    store.write(kSettingsApp, kSettingsSection, key, value);
}

} // namespace shell
