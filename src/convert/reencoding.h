#pragma once
// Re-encoding a converted file at the chosen bit rate with the external lame.

#include "convert/tool_runner.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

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

// lame's run for one converted file, once its arguments are made and its output name is
// taken.
struct LameRun {
    QStringList arguments;
    QString reencodePath; // where lame writes, beside the converted file
};

// The steps before lame: the choice is read once (a failure is reported at line 118 under
// "Bit.changeKBPS") and lame's output name is created exclusively (line 120), so nobody
// can plant a link there meanwhile. Nothing when there is no converted file; nothing and
// the converted file removed when a step failed, since it would not get the chosen rate.
std::optional<LameRun> prepareReencoding(const QString& convertedPath, const QString& bitrateText,
                                         platform::MessageBoxes& messages);

// The steps after lame: its output takes the converted file's place when lame succeeded
// and left MPEG audio (a failed replacement is reported at line 128); otherwise, or when
// `programEnding`, the converted file is removed too. No re-encode file stays behind.
void finishReencoding(const QString& convertedPath, const LameRun& lame, const ToolOutcome& outcome,
                      bool programEnding, platform::MessageBoxes& messages);

// What the whole re-encoding needs from the program around it.
struct Reencoding {
    convert::ToolRunner& runner;
    platform::MessageBoxes& messages;
    QString appFolder;                    // where lame is
    std::function<QString()> bitrateText; // the current choice, read once per file
};

// Replaces the converted file by its re-encoded version through `with.runner`; `done`
// runs once that is over (also when there was nothing to do). When it fails in any way
// (lame missing, failing, killed, leaving no file with audio; a step reported) the
// converted file is removed too, so it gives no result, and no re-encode file stays
// behind. `lameEnded`, when given, hears how lame's run ended.
void reencode(const QString& convertedPath, const Reencoding& with, std::function<void()> done,
              ToolEnded lameEnded = {});

} // namespace convert
