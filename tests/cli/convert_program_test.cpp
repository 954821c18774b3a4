// ondavell-convert as a real process with the real ffmpeg and lame: a folder tree with
// a broken file and duplicate names, usage errors, no display at all, and an interrupt.

#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

struct Outcome {
    int exitCode = -1;
    QStringList errorLines;
};

struct ConvertProgram : testing::Test {
    QString temp = testenv::freshFolder(QStringLiteral("temp"));
    QString work = testenv::freshFolder(QStringLiteral("work"));

    // No display of any kind: the program must need none.
    void prepare(QProcess& process, const QString& program, const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("TEMP"), temp);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(work);
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(program, arguments);
    }

    Outcome run(const QStringList& arguments) {
        QProcess process;
        prepare(process, QStringLiteral(ONDAVELL_CONVERT), arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        Outcome result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.errorLines = QString::fromUtf8(process.readAllStandardError())
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return result;
    }

    static QString probe(const QString& file, const QString& entry) {
        return QString::fromUtf8(
                   testenv::runTool(QStringLiteral("ffprobe"),
                                    {QStringLiteral("-v"), QStringLiteral("error"),
                                     QStringLiteral("-show_entries"), entry, QStringLiteral("-of"),
                                     QStringLiteral("default=nw=1:nk=1"), file}))
            .trimmed();
    }
};

TEST_F(ConvertProgram, ConvertsTreeKeepsDuplicatesAndNamesTheBrokenFile) {
    const QString tree = testenv::freshFolder(QStringLiteral("tree"));
    for (const char* folder : {"a", "b", "c", ".hidden"})
        QDir(tree).mkdir(QLatin1String(folder));
    ASSERT_TRUE(testenv::makeFlac(tree + QStringLiteral("/a/Song.flac"), 1.0, "First Song"));
    ASSERT_TRUE(testenv::makeFlac(tree + QStringLiteral("/b/Song.flac"), 1.0, "Second Song"));
    ASSERT_TRUE(testenv::makeFlac(tree + QStringLiteral("/.hidden/Hidden.flac"), 1.0));
    ASSERT_TRUE(testenv::makeFlac(tree + QStringLiteral("/~Skipped.flac"), 1.0));
    testenv::writeFile(tree + QStringLiteral("/c/Broken.flac"), "not audio at all\n");

    const Outcome result =
        run({QStringLiteral("-r"), QStringLiteral("-b"), QStringLiteral("192"), tree});

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errorLines.filter(QStringLiteral("Broken.flac: ffmpeg exited")).size(), 1)
        << result.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(result.errorLines.filter(QStringLiteral("] ")),
              QStringList({QStringLiteral("[1/3] Song.flac"), QStringLiteral("[2/3] Song.flac"),
                           QStringLiteral("[3/3] Broken.flac")}));
    EXPECT_EQ(testenv::fileNames(work),
              QStringList({QStringLiteral("Song (2).mp3"), QStringLiteral("Song.mp3")}));
    const QString first = work + QStringLiteral("/Song.mp3");
    const QString second = work + QStringLiteral("/Song (2).mp3");
    EXPECT_EQ(probe(first, QStringLiteral("format_tags=title")), QStringLiteral("First Song"));
    EXPECT_EQ(probe(second, QStringLiteral("format_tags=title")), QStringLiteral("Second Song"));
    EXPECT_EQ(probe(first, QStringLiteral("stream=bit_rate")), QStringLiteral("192000"));
    EXPECT_EQ(probe(second, QStringLiteral("stream=bit_rate")), QStringLiteral("192000"));
    EXPECT_TRUE(testenv::entryNames(temp).isEmpty());
}

TEST_F(ConvertProgram, UsageErrorsGiveStatusTwoAndWriteNothing) {
    const QString source = work + QStringLiteral("/song.flac");
    ASSERT_TRUE(testenv::makeFlac(source, 1.0));
    const QList<QStringList> misuses = {
        {QStringLiteral("--frobnicate"), source},
        {QStringLiteral("-b"), QStringLiteral("100"), source},
        {QStringLiteral("-b"), QStringLiteral("fast"), source},
        {QStringLiteral("-q")},
        {QStringLiteral("-o"), work + QStringLiteral("/missing"), source},
    };
    for (const QStringList& arguments : misuses) {
        const Outcome result = run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(result.errorLines.size(), 2);
        EXPECT_EQ(result.errorLines.value(1),
                  QStringLiteral("Try 'ondavell-convert --help' for more information."));
    }
    // A folder without -r is passed over with a word.
    const Outcome folder = run({work});
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_EQ(testenv::fileNames(work), QStringList{QStringLiteral("song.flac")});
    EXPECT_TRUE(testenv::entryNames(temp).isEmpty());
}

TEST_F(ConvertProgram, HelpAndVersionNeedNoDisplayAndNoWidgets) {
    QProcess help;
    prepare(help, QStringLiteral(ONDAVELL_CONVERT), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(30000));
    EXPECT_EQ(help.exitCode(), 0);
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    for (const char* section :
         {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "EXAMPLES"})
        EXPECT_TRUE(text.contains(QLatin1String("\n") + QLatin1String(section) + '\n') ||
                    text.startsWith(QLatin1String(section)))
            << section;
    EXPECT_EQ(run({QStringLiteral("--version")}).exitCode, 0);

    const QByteArray libraries =
        testenv::runTool(QStringLiteral("ldd"), {QStringLiteral(ONDAVELL_CONVERT)});
    EXPECT_TRUE(libraries.contains("libQt6Core"));
    EXPECT_FALSE(libraries.contains("libQt6Widgets"));
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// Gone, or ended and only waiting to be reaped by whoever inherited it.
bool processGone(pid_t pid) {
    if (::kill(pid, 0) != 0)
        return true;
    const QByteArray stat = contentOf(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || stat.mid(close + 2, 1) == "Z";
}

TEST_F(ConvertProgram, InterruptEndsTheToolAndLeavesNothingBehind) {
    // The program beside an ffmpeg that says who it is and then stalls.
    const QString app = testenv::makeAppFolder();
    const QString program = app + QStringLiteral("/ondavell-convert");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ONDAVELL_CONVERT), program));
    const QString pidFile = work + QStringLiteral("/tool.pid");
    QFile::remove(app + QStringLiteral("/ffmpeg"));
    testenv::writeFile(app + QStringLiteral("/ffmpeg"),
                       QStringLiteral("#!/bin/sh\necho $$ > '%1.new'\nmv '%1.new' '%1'\n"
                                      "exec sleep 300\n")
                           .arg(pidFile)
                           .toUtf8());
    QFile::setPermissions(app + QStringLiteral("/ffmpeg"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString source = work + QStringLiteral("/song.flac");
    ASSERT_TRUE(testenv::makeFlac(source, 1.0));

    QProcess process;
    prepare(process, program, {source, source});
    ASSERT_TRUE(testenv::waitUntil([&] { return !contentOf(pidFile).isEmpty(); }, 30s));
    const pid_t tool = contentOf(pidFile).toInt();
    ASSERT_GT(tool, 0);
    ::kill(pid_t(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(30000));

    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_TRUE(processGone(tool));
    EXPECT_TRUE(testenv::entryNames(temp).isEmpty());
    EXPECT_EQ(testenv::fileNames(work),
              QStringList({QStringLiteral("song.flac"), QStringLiteral("tool.pid")}));
}

} // namespace
