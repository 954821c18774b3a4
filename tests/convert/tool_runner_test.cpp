/*
 * Tests the tool runner against real programs found on the path. They check exit codes, the
 * negative codes for programs that cannot start, arguments passed byte for byte, a crash reported
 * as its signal, and ending a running tool when the program ends. A RecordingProgress view records
 * each caption the runner writes. Its first caption is "Please wait.. 1", it counts up one pass at
 * a time while the tool runs, and it is put back to "Progress Bar" at the end. start returns at
 * once and reports through a callback, which keeps the event loop answering during a run.
 */
#include "convert/tool_runner.h"
#include "convert_fixtures.h"
#include "support/fake_platform.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>

using namespace convertfixtures;

namespace {

// progress is declared before runner so that it exists when runner is built with its address. run
// looks the tool up on the path; a tool that is not found gives an empty path.
struct Runner {
    fakes::TestApp app;
    RecordingProgress progress;
    convert::ToolRunner runner{app.processes, app.lifetime, &progress};

    int run(const char* name, const QStringList& arguments = {}) {
        return runToEnd(runner, QStandardPaths::findExecutable(QLatin1String(name)), arguments);
    }
};

} // namespace

TEST(ToolRunner, AProgramThatEndsAtOnceCountsAndGivesItsExitCode) {
    Runner r;
    EXPECT_EQ(r.run("true"), 0);
    ASSERT_FALSE(r.progress.captions.isEmpty());
    // Even a program that ends at once gets at least the first caption and at most a few counted
    // passes, and the caption is put back when it ends.
    EXPECT_EQ(r.progress.captions.first(), QStringLiteral("Please wait.. 1"));
    EXPECT_LE(r.progress.lastCount(), 3);
    EXPECT_EQ(r.progress.caption(), QStringLiteral("Progress Bar"));
    // The view's values stay untouched; only its caption is written.
    EXPECT_TRUE(r.progress.values.isEmpty()) << "the runner only writes the caption";

    EXPECT_EQ(r.run("false"), 1);
    EXPECT_EQ(r.run("sh", {QStringLiteral("-c"), QStringLiteral("exit 7")}), 7);
    // Without a view nothing is counted, and the program still runs.
    convert::ToolRunner quiet(r.app.processes, r.app.lifetime);
    EXPECT_EQ(runToEnd(quiet, QStandardPaths::findExecutable(QStringLiteral("false")), {}), 1);
}

// Each cause of failing to start gives its own code above kObjectErrorBase: a missing file, a file
// without execute permission and an empty path. None of them writes a caption or shows a message.
TEST(ToolRunner, AProgramThatCannotStartGivesANegativeCodeAndLeavesTheViewAlone) {
    Runner r;
    const QString folder = testenv::freshFolder();
    EXPECT_EQ(runToEnd(r.runner, folder + QStringLiteral("/no such tool"), {QStringLiteral("-x")}),
              53 + convert::kObjectErrorBase);
    const QString notExecutable = folder + QStringLiteral("/plain");
    testenv::writeFile(notExecutable, "#!/bin/sh\n");
    EXPECT_EQ(runToEnd(r.runner, notExecutable, {}), 70 + convert::kObjectErrorBase);
    EXPECT_EQ(runToEnd(r.runner, QString(), {}), 5 + convert::kObjectErrorBase);
    EXPECT_TRUE(r.progress.captions.isEmpty());
    EXPECT_TRUE(r.app.messages.shown.empty());
}

TEST(ToolRunner, ArgumentsReachTheProgramUntouched) {
    Runner r;
    const QString folder = testenv::freshFolder();
    const QString written = folder + QStringLiteral("/arguments");
    // Words a shell or a command-line splitter would take apart or act on.
    const QStringList awkward = {QStringLiteral("--help"),
                                 QStringLiteral("-\"a\" $HOME `id` $(x)"),
                                 QStringLiteral("it's \"\"\" quoted"),
                                 QStringLiteral("new\nline\ttab"),
                                 QString(),
                                 QStringLiteral("  spaced  "),
                                 QStringLiteral("Ünïcødé ♫ 曲"),
                                 QStringLiteral("*.flac ; rm -rf ~ | >x")};
    // The script sees its first argument after the script as $0 (the output file) and the rest as
    // "$@". It writes each argument followed by a NUL byte, so even the empty word and the one
    // with a newline come back separated.
    const QStringList arguments =
        QStringList{QStringLiteral("-c"), QStringLiteral("printf '%s\\0' \"$@\" > \"$0\""),
                    written} +
        awkward;
    EXPECT_EQ(r.run("sh", arguments), 0);
    // The last NUL leaves an empty element after the split; it is taken off before the comparison.
    QStringList received = QString::fromUtf8(fileContent(written)).split(QChar(u'\0'));
    ASSERT_EQ(received.takeLast(), QString());
    EXPECT_EQ(received, awkward);
    // Only the output file exists, so the ">x" word created no file and nothing else was run.
    EXPECT_EQ(testenv::entryNames(folder), QStringList{QStringLiteral("arguments")});
}

TEST(ToolRunner, EndingTheProgramEndsTheRunningTool) {
    Runner r;
    const QString pidFile = testenv::freshFolder() + QStringLiteral("/pid");
    // End the program once the tool runs (it has written its number).
    QTimer whenToolRuns;
    // The 5 ms timer polls until the pid line is complete, then ends the program. Because of exec,
    // the pid written is the sleep process's own.
    QObject::connect(&whenToolRuns, &QTimer::timeout, [&] {
        if (fileContent(pidFile).endsWith('\n')) {
            whenToolRuns.stop();
            r.app.lifetime.endProgram();
        }
    });
    whenToolRuns.start(5);
    const int exitCode =
        r.run("sh", {QStringLiteral("-c"), QStringLiteral("echo $$ > \"$0\"; exec sleep infinity"),
                     pidFile});
    EXPECT_NE(exitCode, 0) << "the tool must have been ended, not have run to its end";
    EXPECT_TRUE(r.app.lifetime.ending());
    const pid_t pid = fileContent(pidFile).trimmed().toInt();
    ASSERT_GT(pid, 0);
    // kill with signal 0 only checks that the process exists; it fails once the tool has been
    // ended.
    EXPECT_NE(::kill(pid, 0), 0) << "the tool must be gone";
    // After the program end is undone, a zero-delay quit must still stop a fresh event loop with
    // code 0.
    testenv::recoverFromProgramEnd();
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    EXPECT_EQ(loop.exec(), 0) << "event loops run again after the recovery";
}

// Each 5 ms watcher tick records the time since the previous tick. Over a two-second sleep this
// needs at least 50 ticks, and the median gap must be at most 20 ms.
TEST(ToolRunner, ATwoSecondToolLeavesTheEventLoopAnsweringWhileTheCaptionCounts) {
    Runner r;
    // How long the event loop went without answering a 5 ms timer, pass by pass.
    QList<qint64> gaps;
    QElapsedTimer sinceLastPass;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] { gaps << sinceLastPass.restart(); });
    std::optional<convert::ToolOutcome> ended;
    QElapsedTimer toolTime;
    toolTime.start();
    QEventLoop untilEnded;
    r.runner.start(QStandardPaths::findExecutable(QStringLiteral("sleep")), {QStringLiteral("2")},
                   [&](const convert::ToolOutcome& outcome) {
                       ended = outcome;
                       untilEnded.quit();
                   });
    EXPECT_TRUE(r.runner.running()) << "starting returns while the tool runs";
    EXPECT_EQ(r.progress.caption(), QStringLiteral("Please wait.. 1"));
    sinceLastPass.start();
    watcher.start(5);
    untilEnded.exec();
    watcher.stop();

    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->succeeded());
    ASSERT_GE(gaps.size(), 50) << "the event loop must answer all through the run";
    std::sort(gaps.begin(), gaps.end());
    EXPECT_LE(gaps.at(gaps.size() / 2), 20) << "typical gap between passes, in ms";
    // The caption still counts, one pass at a time, about ten a second.
    QStringList counted = r.progress.captions;
    EXPECT_EQ(counted.takeLast(), QStringLiteral("Progress Bar"));
    for (int pass = 1; pass <= counted.size(); ++pass)
        EXPECT_EQ(counted.at(pass - 1), QStringLiteral("Please wait.. %1").arg(pass));
    // However loaded the machine, a pass comes no sooner than every 100 ms, and the
    // passes keep coming while the tool runs.
    const qint64 ranMs = toolTime.elapsed();
    // The bounds follow the elapsed time: at 2000 ms there may be at most 2000/100 + 1 = 21 passes
    // and must be at least 2000/400 = 5.
    EXPECT_LE(r.progress.lastCount(), ranMs / 100 + 1);
    EXPECT_GE(r.progress.lastCount(), ranMs / 400);
}

// A tool killed by SIGSEGV returns 128 plus the signal number from runToEnd. Its outcome keeps
// exitCode 0, holds the signal in endingSignal, and names the signal in failure().
TEST(ToolRunner, ACrashIsToldAsTheSignalThatEndedTheTool) {
    Runner r;
    convert::ToolOutcome outcome;
    EXPECT_EQ(runToEnd(r.runner, QStandardPaths::findExecutable(QStringLiteral("sh")),
                       {QStringLiteral("-c"), QStringLiteral("kill -SEGV $$")}, &outcome),
              128 + SIGSEGV);
    EXPECT_EQ(outcome.exitCode, 0) << "a crash is no exit code";
    EXPECT_EQ(outcome.endingSignal, SIGSEGV);
    EXPECT_FALSE(outcome.succeeded());
    EXPECT_EQ(outcome.failure(), QStringLiteral("sh was ended by signal 11 (Segmentation fault)"));
}
