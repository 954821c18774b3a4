// Real processes: a program on the core converting files (lifetime_child) and the real
// program, ended by signals or killed outright, with a temporary folder of their own.

#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Yields an empty array when the file cannot be opened, so a missing pid file or /proc entry reads
// as empty instead of failing.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gone, or ended and waiting only to be reaped by whoever inherited it.
bool processGone(qint64 pid) {
    // Signal 0 sends nothing and only checks the target; the call fails when no process has that
    // number, which alone counts as gone.
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return true;
    // The state letter sits two characters after the last ')' of /proc/<pid>/stat, searched from
    // the end because the command name may itself hold ')'; for "1234 (sleep) S" the ')' is at 11
    // and character 13 is "S", so alive, while Z or X, or a stat that could not be read (close is
    // -1), count as gone.
    const QByteArray stat = contentOf(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || stat.mid(close + 2, 1) == "Z" || stat.mid(close + 2, 1) == "X";
}

// Everything in the temporary folder but what the sound system may keep there.
QStringList leftIn(const QString& folder) {
    QStringList names = testenv::entryNames(folder);
    names.removeIf([](const QString& name) { return name.startsWith(QStringLiteral("pulse-")); });
    return names;
}

// The anchors and the dash after the pid keep other processes' folders out: for pid 12 the pattern
// rejects "ondavell-run-123-a1B2c3", since a "3" stands where the dash must be.
QStringList runFoldersOf(const QString& temp, qint64 pid) {
    return leftIn(temp).filter(
        QRegularExpression(QStringLiteral("^ondavell-run-%1-[A-Za-z0-9]{6}$").arg(pid)));
}

// Every test gets fresh temp and sources folders; started and toolPids record what TearDown must
// clean up.
struct Lifetime : testing::Test {
    QString temp = testenv::freshFolder(QStringLiteral("temp"));
    QString sources = testenv::freshFolder(QStringLiteral("sources"));
    QString stalling = testenv::makeAppFolder();
    QString toolPidFile = sources + QStringLiteral("/tool.pid");
    QString source = sources + QStringLiteral("/song.flac");
    // Held through unique_ptr so the QProcess references that start hands out stay valid when the
    // vector reallocates.
    std::vector<std::unique_ptr<QProcess>> started;
    std::vector<qint64> toolPids;

    void SetUp() override {
        ASSERT_TRUE(testenv::makeFlac(source, 1.0));
        // An ffmpeg that writes some of its output, says who it is, and then stalls.
        const QString ffmpeg = stalling + QStringLiteral("/ffmpeg");
        QFile::remove(ffmpeg);
        // The loop leaves $out at the last argument, taken as the output path; the shell's pid and
        // a newline go to toolPidFile, and exec lets sleep keep that pid, so TearDown recognises
        // the tool by a command line starting with "sleep".
        testenv::writeFile(ffmpeg, "#!/bin/sh\nfor out; do :; done\nprintf partial > \"$out\"\n"
                                   "echo $$ > '" +
                                       QFile::encodeName(toolPidFile) + "'\nexec sleep infinity\n");
        QFile::setPermissions(ffmpeg, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Processes go first, then their tools; the command-line check keeps a pid reused by an
    // unrelated process from being killed.
    void TearDown() override {
        for (auto& process : started) {
            process->kill();
            process->waitForFinished();
        }
        // A tool that outlived its program (a failed test) does not outlive the test.
        for (const qint64 tool : toolPids)
            if (!processGone(tool) &&
                contentOf(QStringLiteral("/proc/%1/cmdline").arg(tool)).startsWith("sleep"))
                ::kill(static_cast<pid_t>(tool), SIGKILL);
    }

    // Each process gets its own home, config and runtime folders, the shared temp folder as TEMP
    // so tests can watch run folders there, and the offscreen Qt platform so no display is needed.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString base = testenv::freshFolder(QStringLiteral("user"));
        QDir().mkpath(base + QStringLiteral("/config"));
        QDir().mkpath(base + QStringLiteral("/runtime"));
        QFile::setPermissions(base + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The real program's splash is switched off.
        testenv::writeFile(base + QStringLiteral("/config/Brastovel.ini"),
                           "[Ondavell]\nShowAgain=1\n");
        env.insert(QStringLiteral("TEMP"), temp);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), base + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), base + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("HOME"), base);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ONDAVELL_SHORT_SPLASH"), QStringLiteral("1"));
        return env;
    }

    // Standard input is the null device so a child never blocks reading it; EXPECT, not ASSERT,
    // because gtest's ASSERT macros only work in functions returning void.
    QProcess& start(const QString& program, const QStringList& arguments) {
        started.push_back(std::make_unique<QProcess>());
        QProcess& process = *started.back();
        process.setProcessEnvironment(environment());
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted());
        return process;
    }
    // The program on the core, converting `source` with the tools of `appFolder`.
    QProcess& startConverting(const QString& appFolder) {
        return start(testenv::builtTestFolder() + QStringLiteral("/lifetime_child"),
                     {appFolder, source});
    }
    QProcess& startRealProgram() {
        return start(testenv::builtAppFolder() + QStringLiteral("/ondavell"), {});
    }

    // The stalling ffmpeg's number once it runs, or 0.
    qint64 waitForTool() {
        // Waits for the newline the script's echo ends with, so a half-written number is never
        // parsed; after 30 s the result is 0.
        if (!testenv::waitUntil([&] { return contentOf(toolPidFile).endsWith('\n'); }, 30s))
            return 0;
        const qint64 pid = contentOf(toolPidFile).trimmed().toLongLong();
        // Removing the file makes the next call wait for the next tool instead of rereading this
        // pid, which the test with two copies relies on.
        QFile::remove(toolPidFile);
        toolPids.push_back(pid);
        return pid;
    }
    static bool ended(QProcess& process) {
        // waitForFinished(20) blocks at most 20 ms and lets QProcess notice the exit, since its
        // state only changes once Qt has seen the child end.
        return testenv::waitUntil(
            [&] { return process.state() == QProcess::NotRunning || process.waitForFinished(20); },
            30s);
    }
    static void signal(QProcess& process, int number) {
        ::kill(static_cast<pid_t>(process.processId()), number);
    }
};

} // namespace

// Each signal gets a fresh child; once its tool stalls in one run folder, the signal must end it
// with exit code 0, its tool gone and temp empty.
TEST_F(Lifetime, TerminationSignalsEndARunAsClosingTheMainWindowDoes) {
    for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
        QProcess& program = startConverting(stalling);
        const qint64 pid = program.processId();
        const qint64 tool = waitForTool();
        ASSERT_GT(tool, 0) << "the tool never ran";
        EXPECT_EQ(runFoldersOf(temp, pid).size(), 1);

        signal(program, number);

        ASSERT_TRUE(ended(program)) << "signal " << number;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "signal " << number;
        EXPECT_EQ(program.exitCode(), 0) << "signal " << number;
        EXPECT_TRUE(processGone(tool)) << "signal " << number;
        EXPECT_EQ(leftIn(temp), QStringList()) << "signal " << number;
    }
}

TEST_F(Lifetime, ATerminationSignalRemovesTheResultsFiles) {
    QProcess& program = startConverting(testenv::makeAppFolder());
    QByteArray said;
    ASSERT_TRUE(testenv::waitUntil(
        [&] {
            // readAllStandardOutput returns only unread bytes, so output builds up across polls;
            // stopping also at exit makes a crash fail on the comparison, not by timeout.
            said += program.readAllStandardOutput();
            return said.contains('\n') || program.state() == QProcess::NotRunning;
        },
        60s));
    ASSERT_EQ(said, QByteArray("results 1\n"));
    const QStringList folders = runFoldersOf(temp, program.processId());
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(testenv::entryNames(temp + QLatin1Char('/') + folders[0]).size(), 1);

    signal(program, SIGTERM);

    ASSERT_TRUE(ended(program));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(leftIn(temp), QStringList());
}

TEST_F(Lifetime, AKilledProgramLeavesNoToolAndTheNextStartRemovesOnlyItsFolder) {
    QProcess& killed = startConverting(stalling);
    const qint64 killedPid = killed.processId();
    // Its parent is about to get SIGKILL, which cannot be caught, yet this tool is expected to end
    // too.
    const qint64 orphan = waitForTool();
    ASSERT_GT(orphan, 0);
    // A second copy, busy converting with the same temporary folder.
    QProcess& neighbour = startConverting(stalling);
    const qint64 neighbourTool = waitForTool();
    ASSERT_GT(neighbourTool, 0);
    const QStringList neighbours = runFoldersOf(temp, neighbour.processId());
    ASSERT_EQ(neighbours.size(), 1);

    signal(killed, SIGKILL);
    ASSERT_TRUE(ended(killed));
    EXPECT_TRUE(testenv::waitUntil([&] { return processGone(orphan); }, 30s))
        << "the tool outlived the killed program";
    // SIGKILL gives the child no chance to clean up, so its run folder must still be there.
    ASSERT_EQ(runFoldersOf(temp, killedPid).size(), 1) << "nothing ran at the kill";

    // The real program removes the stale folder when it starts, not the neighbour's.
    QProcess& real = startRealProgram();
    EXPECT_TRUE(testenv::waitUntil([&] { return runFoldersOf(temp, killedPid).isEmpty(); }, 30s));
    EXPECT_EQ(runFoldersOf(temp, neighbour.processId()), neighbours);
    // Ending it leaves the neighbour's run alone too.
    ASSERT_EQ(real.state(), QProcess::Running);
    signal(real, SIGTERM);
    ASSERT_TRUE(ended(real));
    EXPECT_EQ(real.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(real.exitCode(), 0);
    // Temp then holds exactly the neighbour's folder, and its tool still runs.
    EXPECT_EQ(leftIn(temp), neighbours);
    EXPECT_FALSE(processGone(neighbourTool));

    signal(neighbour, SIGTERM);
    ASSERT_TRUE(ended(neighbour));
    EXPECT_EQ(leftIn(temp), QStringList());
}
