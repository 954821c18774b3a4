#pragma once
// The per-user settings, stored as strings under "Brastovel" / "Ondavell": the bitrate,
// the output folder, the start-up picture, and the folder the adding dialogs start in.

#include "platform/platform.h"

namespace shell {

inline const QString kSettingsApp = QStringLiteral("Brastovel");
inline const QString kSettingsSection = QStringLiteral("Ondavell");
inline const QString kKeyKbps = QStringLiteral("kbps");
inline const QString kKeyOutputFolder = QStringLiteral("Output Folder");
inline const QString kKeyShowAgain = QStringLiteral("ShowAgain");
inline const QString kKeyLastSourceFolder = QStringLiteral("Last Source Folder");

// The stored string, or `fallback` when the key was never written.
QString readSetting(platform::SettingsBackend& store, const QString& key, const QString& fallback);
// Stores the string at once, replacing any earlier value.
void saveSetting(platform::SettingsBackend& store, const QString& key, const QString& value);

} // namespace shell
