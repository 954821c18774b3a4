#pragma once
// The fixed list of MP3 bitrates offered on the main window.

#include <QStringList>

namespace convert {

// "8 kbps" ... "320 kbps", 18 entries in order.
const QStringList& bitrateEntries();
inline const QString kDefaultBitrate = QStringLiteral("128 kbps");

// The stored choice when it is one of the entries, otherwise the default.
QString validBitrateOrDefault(const QString& stored);

} // namespace convert
