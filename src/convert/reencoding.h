#pragma once
// Re-encoding a converted file at the chosen bit rate with the external lame.

#include "convert/tool_runner.h"

#include <QString>
#include <QStringList>
#include <functional>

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

// What the re-encoding needs from the program around it.
struct Reencoding {
    const convert::ToolRunner& runner;
    platform::MessageBoxes& messages;
    QString appFolder;                    // where lame is
    std::function<QString()> bitrateText; // the current choice, read once per file
};

// Replaces the converted file by its re-encoded version. When that fails in any way
// (lame missing, failing, killed, leaving no file with audio; a step reported) the
// converted file is removed too, so it gives no result, and no re-encode file stays
// behind. Failures are reported under "Bit.changeKBPS" and the next step goes on.
void reencode(const QString& convertedPath, const Reencoding& with);

} // namespace convert
