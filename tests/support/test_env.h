#pragma once
// Throwaway folders and files for tests: an isolated user environment, application
// folders with or without the tools, and short FLAC files made with ffmpeg.

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

namespace testenv {

// Points XDG_CONFIG_HOME, XDG_STATE_HOME, TEMP and HOME into one folder that lives for
// the run.
void isolateUserFolders();
QString runFolder();

// A fresh empty folder below the run folder.
QString freshFolder(const QString& hint = QStringLiteral("case"));

struct AppFolderOptions {
    bool tools = true;    // links to the system's ffmpeg and lame
    bool cursor = false;  // a copy of the built HAND-M.CUR
    bool splash = false;  // a copy of the built splash picture
    bool samples = false; // a copy of the built Samples folder
};
// A throwaway application folder (no trailing '/').
QString makeAppFolder(const AppFolderOptions& options = {});

// The application folder the build assembled.
QString builtAppFolder();
// The folder of the test programs the build made.
QString builtTestFolder();

// Writes a FLAC file of `seconds` of a sine tone with title/artist/album/track tags.
// Returns false when ffmpeg is missing or failed.
bool makeFlac(const QString& path, double seconds = 1.0, const QString& title = {},
              int sampleRate = 44100);
void writeFile(const QString& path, const QByteArray& content);

// Runs a program and gives its standard output (empty on failure).
QByteArray runTool(const QString& program, const QStringList& arguments, int timeoutMs = 60000);

// The first picture a media file holds (an MP3 file's cover), byte for byte, per ffmpeg;
// empty when it holds none.
QByteArray firstPicture(const QString& path);

// Processes events until `done` holds or the time runs out; returns done().
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// After a test ended the program (Lifetime::endProgram), lets event loops run again.
void recoverFromProgramEnd();

// The files of a folder (names only), sorted.
QStringList fileNames(const QString& folder);

// Everything in a folder (names only, sorted): files, folders and links, dangling
// ones included.
QStringList entryNames(const QString& folder);

} // namespace testenv

#include <ostream>
// Readable Qt strings in GoogleTest failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
