#pragma once
// lame's step: the bit rate read from the choice, lame's arguments and where it writes.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace convert {

// The number at the start of a bit rate text such as "128 kbps": "kbps" removed in
// any case, spaces trimmed, rounded half to even. Raises shell::Failure "Overflow"
// beyond the 16-bit range.
qint16 parseBitrate(const QString& text);

// Where lame writes: <temporary folder>/<base name>_<bitrate text>.mp3.
QString reencodeFilePath(const QString& temporaryFolder, const QString& convertedPath,
                         const QString& bitrateText);

// lame's arguments: -h -m s -b <number> <converted> <re-encode file>
QStringList lameArguments(qint16 bitrate, const QString& convertedPath,
                          const QString& reencodePath);

// lame's arguments for a variable bit rate of quality 0 (best) to 9: -h -V <quality>
// <converted> <re-encode file>, in the joint stereo lame chooses for it.
QStringList lameVbrArguments(int quality, const QString& convertedPath,
                             const QString& reencodePath);

// The text a variable bit rate of this quality goes by in names: "V2".
QString vbrText(int quality);

// lame's arguments for the choice: a variable bit rate of `vbrQuality` when there is one,
// else the bit rate `bitrateText` gives (read once); from `input` into the file `outputFor`
// names by the choice's text ("128 kbps", "V2"). Raises shell::Failure "Overflow" for a
// bit rate beyond the 16-bit range.
QStringList lameArgumentsFor(std::optional<int> vbrQuality,
                             const std::function<QString()>& bitrateText, const QString& input,
                             const std::function<QString(const QString&)>& outputFor);

} // namespace convert
