#pragma once
// Re-encoding a converted file at the chosen bit rate with the external lame.

#include <QString>
#include <QStringList>

namespace convert {

// The number at the start of a bit rate text such as "128 kbps": "kbps" removed in
// any case, spaces trimmed, rounded half to even. Raises shell::Failure "Overflow"
// beyond the 16-bit range.
qint16 parseBitrate(const QString& text);

// The last path component without its last extension; a name without a dot stays
// whole.
QString baseName(const QString& path);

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

// Creates an empty file of our own at `path`, so that nobody can plant a link there before
// lame writes it. Raises shell::Failure when the name is taken or cannot be made.
void reserveNewFile(const QString& path);

// Moves the re-encoded file over the converted one in one step, so that the converted
// file is never missing. Raises shell::Failure when it cannot.
void replaceFile(const QString& replacement, const QString& target);

} // namespace convert
