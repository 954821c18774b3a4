/*
 * Test helpers built around one temporary run folder, made on first use and removed when the
 * program ends; every fresh folder and app folder lives below it. isolateUserFolders points the
 * user's config, state, cache, temp, home and desktop variables into it, so it must run before
 * anything reads them. Other helpers copy built assets, run external tools with a time limit, make
 * FLAC files through ffmpeg and turn the event loop until a condition holds.
 */
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

namespace testenv {

// In the generated built_folders.cpp.
extern const char* const kBuiltAppFolder;
extern const char* const kBuiltTestFolder;

namespace {
QTemporaryDir& runDir() {
    // A function-local static, so the folder is made on the first call with XXXXXX replaced by a
    // unique name, and QTemporaryDir deletes it with everything below it at program exit.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ondavell-test-XXXXXX"));
    return dir;
}

void copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    const QDir source(from);
    // Hidden entries are copied too; QFile::copy leaves an existing target as it was.
    for (const QFileInfo& entry :
         source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir())
            copyTree(entry.filePath(), target);
        else
            QFile::copy(entry.filePath(), target);
    }
}
} // namespace

QString runFolder() {
    return runDir().path();
}

void isolateUserFolders() {
    const QString base = runFolder();
    // The folders are made first so that whatever reads the variables finds them existing.
    for (const char* sub : {"config", "state", "cache", "temp", "home", "home/Desktop"})
        QDir().mkpath(base + QLatin1Char('/') + QLatin1String(sub));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/config")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(base + QStringLiteral("/state")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(base + QStringLiteral("/cache")));
    qputenv("TEMP", QFile::encodeName(base + QStringLiteral("/temp")));
    qputenv("HOME", QFile::encodeName(base + QStringLiteral("/home")));
    qputenv("XDG_DESKTOP_DIR", QFile::encodeName(base + QStringLiteral("/home/Desktop")));
}

QString freshFolder(const QString& hint) {
    static int counter = 0;
    // One counter serves all hints and is padded to four digits: if the third call overall has the
    // hint "card", it gives "card-0003".
    const QString folder =
        runFolder() + QStringLiteral("/%1-%2").arg(hint).arg(++counter, 4, 10, QLatin1Char('0'));
    QDir().mkpath(folder);
    return folder;
}

QString builtAppFolder() {
    return QFile::decodeName(kBuiltAppFolder);
}

QString builtTestFolder() {
    return QFile::decodeName(kBuiltTestFolder);
}

QString makeAppFolder(const AppFolderOptions& options) {
    const QString folder = freshFolder(QStringLiteral("app"));
    if (options.tools) {
        // Each tool is linked from where the search path finds it; a tool that is not found is
        // left out, so the folder lacks it.
        for (const char* tool : {"ffmpeg", "lame"}) {
            const QString found = QStandardPaths::findExecutable(QLatin1String(tool));
            if (!found.isEmpty())
                QFile::link(found, folder + QLatin1Char('/') + QLatin1String(tool));
        }
    }
    const QString built = builtAppFolder();
    if (options.cursor)
        QFile::copy(built + QStringLiteral("/HAND-M.CUR"), folder + QStringLiteral("/HAND-M.CUR"));
    if (options.splash)
        copyTree(built + QStringLiteral("/Splash"), folder + QStringLiteral("/Splash"));
    if (options.samples)
        copyTree(built + QStringLiteral("/Samples"), folder + QStringLiteral("/Samples"));
    return folder;
}

QByteArray runTool(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Standard input is the null device, so a tool that reads input sees its end at once instead
    // of waiting out the timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // On timeout the process is killed and reaped, and the result is the same empty answer a tool
    // with no output gives.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return process.readAllStandardOutput();
}

QByteArray firstPicture(const QString& path) {
    // The "?" makes the first video stream optional, so a file without one gives empty output
    // instead of an error; "-c copy" keeps the picture's bytes as stored.
    return runTool(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-i"), path,
                    QStringLiteral("-map"), QStringLiteral("0:v:0?"), QStringLiteral("-c"),
                    QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                    QStringLiteral("-")});
}

bool makeFlac(const QString& path, double seconds, const QString& title, int sampleRate) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    // With no title, the file name without its last extension becomes the title tag.
    const QString name = title.isEmpty() ? QFileInfo(path).completeBaseName() : title;
    // For 1.5 seconds at 44100 the source reads
    // "sine=frequency=440:sample_rate=44100:duration=1.5"; ffmpeg's output and errors share one
    // channel that is never read.
    process.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-nostdin"),
                   QStringLiteral("-v"),
                   QStringLiteral("error"),
                   QStringLiteral("-y"),
                   QStringLiteral("-f"),
                   QStringLiteral("lavfi"),
                   QStringLiteral("-i"),
                   QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2")
                       .arg(sampleRate)
                       .arg(seconds),
                   QStringLiteral("-ac"),
                   QStringLiteral("2"),
                   QStringLiteral("-metadata"),
                   QStringLiteral("title=") + name,
                   QStringLiteral("-metadata"),
                   QStringLiteral("artist=Test Artist"),
                   QStringLiteral("-metadata"),
                   QStringLiteral("album=Test Album"),
                   QStringLiteral("-metadata"),
                   QStringLiteral("track=1"),
                   QStringLiteral("-f"),
                   QStringLiteral("flac"),
                   path});
    // waitForFinished also fails when ffmpeg cannot start, so a missing ffmpeg gives false; an
    // empty output file counts as a failure too.
    return process.waitForFinished(60000) && process.exitCode() == 0 && QFileInfo(path).size() > 0;
}

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    // WriteOnly empties an existing file first; if the file cannot be opened, nothing is written
    // and nothing is reported.
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before the time, so a condition that holds once the limit has
    // passed still counts; each turn processes events for up to 20 ms and then pauses 5 ms.
    while (!done()) {
        if (timer.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void recoverFromProgramEnd() {
    // Asking the application to quit makes every later event loop return at once,
    // until the application's own loop has run and ended once.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

QStringList fileNames(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QStringList entryNames(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace testenv
