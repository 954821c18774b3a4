/*
 * Reads and writes the remembered bitrate text through the settings backend. Reading falls back to
 * 128 kbps for any text not in the fixed list, and a failure while writing is passed to runGuarded
 * with the message boxes rather than thrown to the caller.
 */
#include "convert/bitrate_choice.h"
#include "shell/error_report.h"
#include "shell/settings.h"

namespace convert {

const QStringList& bitrateEntries() {
    static const QStringList entries = {
        QStringLiteral("8 kbps"),   QStringLiteral("16 kbps"),  QStringLiteral("24 kbps"),
        QStringLiteral("32 kbps"),  QStringLiteral("40 kbps"),  QStringLiteral("48 kbps"),
        QStringLiteral("56 kbps"),  QStringLiteral("64 kbps"),  QStringLiteral("80 kbps"),
        QStringLiteral("96 kbps"),  QStringLiteral("112 kbps"), QStringLiteral("128 kbps"),
        QStringLiteral("144 kbps"), QStringLiteral("160 kbps"), QStringLiteral("192 kbps"),
        QStringLiteral("224 kbps"), QStringLiteral("256 kbps"), QStringLiteral("320 kbps")};
    return entries;
}

BitrateChoice::BitrateChoice(platform::SettingsBackend& settings, platform::MessageBoxes& messages)
    : settings_(settings), messages_(messages) {}

QString BitrateChoice::stored() const {
    const QString text = shell::readSetting(settings_, shell::kKeyKbps, kDefaultBitrate);
    // Only an exact match counts, so a stored "128kbps" without the space reads back as the
    // default.
    return bitrateEntries().contains(text) ? text : kDefaultBitrate;
}

void BitrateChoice::store(const QString& text) {
    // The text is saved without checking it against the list; stored() does that filtering when it
    // reads the value back.
    shell::runGuarded(messages_, [&] { shell::saveSetting(settings_, shell::kKeyKbps, text); });
}

} // namespace convert
