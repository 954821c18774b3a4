#pragma once
// The MP3 bitrate the re-encoding uses: a fixed list of 18 texts, of which the last
// choice is remembered under "kbps".

#include "platform/platform.h"

#include <QStringList>

namespace convert {

// "8 kbps" ... "320 kbps", 18 entries in order.
const QStringList& bitrateEntries();
inline const QString kDefaultBitrate = QStringLiteral("128 kbps");

class BitrateChoice {
  public:
    BitrateChoice(platform::SettingsBackend& settings, platform::MessageBoxes& messages);

    // The stored choice when it is one of the entries, otherwise the default: a list
    // that takes no typed text could not show anything else.
    QString stored() const;

    // Remembers the choice's text as shown. A failure to store becomes one plain
    // message; the choice itself stands.
    void store(const QString& text);

  private:
    platform::SettingsBackend& settings_;
    platform::MessageBoxes& messages_;
};

} // namespace convert
