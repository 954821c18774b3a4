#include "convert/tool_runner.h"
#include "support/fake_platform.h"
#include "support/test_env.h"
#include "ui/controls.h"

#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>

using convert::quotePath;
using convert::splitCommandLine;

namespace {

// Every text of up to `length` characters over an alphabet that holds the characters
// a command line treats specially.
void forEachAwkwardText(int length, const std::function<void(const QString&)>& visit) {
    static const QString alphabet = QStringLiteral("a\" \n$");
    QList<int> digits(length, 0);
    while (true) {
        QString text;
        for (int d : std::as_const(digits))
            text += alphabet.at(d);
        visit(text);
        int position = 0;
        while (position < length && ++digits[position] == alphabet.size())
            digits[position++] = 0;
        if (position == length)
            return;
    }
}

struct Runner {
    fakes::TestApp app;
    ui::ProgressBar bar{nullptr};
    convert::ToolRunner runner{app.processes, &bar, app.lifetime};
    // Every caption the bar showed while events were processed.
    QStringList captionsSeen;
    QTimer watcher;
    Runner() {
        watcher.setInterval(0);
        QObject::connect(&watcher, &QTimer::timeout, [this] {
            if (captionsSeen.isEmpty() || captionsSeen.last() != bar.caption())
                captionsSeen << bar.caption();
        });
        watcher.start();
    }
    int run(const QString& commandLine, std::optional<int> style = 0) {
        return convert::runAndWait(runner, commandLine, style);
    }
    int lastCount() const {
        for (auto it = captionsSeen.crbegin(); it != captionsSeen.crend(); ++it)
            if (it->startsWith(QStringLiteral("Please wait.. ")))
                return it->mid(14).toInt();
        return 0;
    }
};

QString program(const char* name) {
    return quotePath(QStandardPaths::findExecutable(QLatin1String(name)));
}

} // namespace

TEST(CommandLine, EveryQuotedPathComesBackWhole) {
    for (int length = 1; length <= 6; ++length) {
        forEachAwkwardText(length, [](const QString& path) {
            const QString line = quotePath(QStringLiteral("/app/ffmpeg")) + QStringLiteral(" -i ") +
                                 quotePath(path) + QStringLiteral(" -f mp3 ") +
                                 quotePath(path + QStringLiteral("\""));
            const QStringList expected = {
                QStringLiteral("/app/ffmpeg"), QStringLiteral("-i"),  path,
                QStringLiteral("-f"),          QStringLiteral("mp3"), path + QStringLiteral("\"")};
            ASSERT_EQ(splitCommandLine(line), expected) << line.toStdString();
        });
    }
    for (const QString& name :
         {QStringLiteral("/m/\"quoted\" name.flac"), QStringLiteral("/m/--help.flac"),
          QStringLiteral("/m/$(rm -rf ~)`id`.flac"), QStringLiteral("/m/Ünïcødé ♫ 曲.flac"),
          QStringLiteral("/m/tab\there.flac"), QStringLiteral("/m/'single'.flac")}) {
        EXPECT_EQ(splitCommandLine(quotePath(name) + QLatin1Char(' ') + quotePath(name)),
                  QStringList({name, name}));
    }
}

TEST(CommandLine, WindowStylesOutsideZeroToSixMeanSix) {
    EXPECT_EQ(convert::normaliseWindowStyle(std::nullopt), 6);
    EXPECT_EQ(convert::normaliseWindowStyle(-1), 6);
    EXPECT_EQ(convert::normaliseWindowStyle(7), 6);
    EXPECT_EQ(convert::normaliseWindowStyle(0), 0);
    EXPECT_EQ(convert::normaliseWindowStyle(3), 3);
}

TEST(ToolRunner, AProgramThatEndsAtOnceCountsAndGivesItsExitCode) {
    Runner r;
    EXPECT_EQ(r.run(program("true")), 0);
    EXPECT_EQ(r.bar.caption(), QStringLiteral("Progress Bar"));
    ASSERT_FALSE(r.captionsSeen.isEmpty());
    EXPECT_EQ(r.captionsSeen.first(), QStringLiteral("Please wait.. 1"));
    EXPECT_LE(r.lastCount(), 3);

    EXPECT_EQ(r.run(program("false")), 1);
    EXPECT_EQ(r.run(program("sh") + QStringLiteral(" -c \"exit 7\"")), 7);
}

TEST(ToolRunner, StylesSevenAndMinusOneStillRunTheProgram) {
    Runner r;
    EXPECT_EQ(r.run(program("false"), 7), 1);
    EXPECT_EQ(r.run(program("false"), -1), 1);
    EXPECT_EQ(r.run(program("false"), std::nullopt), 1);
}

TEST(ToolRunner, ATwoSecondProgramCountsAboutTwentyPasses) {
    Runner r;
    EXPECT_EQ(r.run(program("sleep") + QStringLiteral(" 2")), 0);
    EXPECT_GE(r.lastCount(), 12);
    EXPECT_LE(r.lastCount(), 24);
    EXPECT_EQ(r.bar.caption(), QStringLiteral("Progress Bar"));
}

TEST(ToolRunner, AMissingProgramGivesANegativeCodeAndLeavesTheBarAlone) {
    Runner r;
    r.bar.setCaption(QStringLiteral("untouched"));
    const QString folder = testenv::freshFolder();
    EXPECT_EQ(r.run(quotePath(folder + QStringLiteral("/no such tool")) + QStringLiteral(" -x")),
              53 + convert::kObjectErrorBase);
    const QString notExecutable = folder + QStringLiteral("/plain");
    testenv::writeFile(notExecutable, "#!/bin/sh\n");
    EXPECT_EQ(r.run(quotePath(notExecutable)), 70 + convert::kObjectErrorBase);
    EXPECT_LT(r.run(QString()), 0);
    EXPECT_EQ(r.bar.caption(), QStringLiteral("untouched"));
    EXPECT_TRUE(r.app.messages.shown.empty());
}

TEST(ToolRunner, ArgumentsReachTheProgramUntouched) {
    Runner r;
    const QString folder = testenv::freshFolder();
    const QString awkward = folder + QStringLiteral("/-\"a\" $HOME `id`\nü.txt");
    const QString copy = folder + QStringLiteral("/copy");
    EXPECT_EQ(r.run(program("cp") + QStringLiteral(" -- ") + quotePath(folder + "/missing") +
                    QLatin1Char(' ') + quotePath(copy)),
              1);
    testenv::writeFile(awkward, "content");
    EXPECT_EQ(r.run(program("cp") + QStringLiteral(" -- ") + quotePath(awkward) + QLatin1Char(' ') +
                    quotePath(copy)),
              0);
    EXPECT_EQ(testenv::fileNames(folder).size(), 2);
}

TEST(ToolRunner, EndingTheProgramEndsTheRunningTool) {
    Runner r;
    const QString pidFile = testenv::freshFolder() + QStringLiteral("/pid");
    // End the program once the tool runs (it has written its number).
    QTimer whenToolRuns;
    QObject::connect(&whenToolRuns, &QTimer::timeout, [&] {
        QFile written(pidFile);
        if (written.open(QIODevice::ReadOnly) && written.readAll().endsWith('\n')) {
            whenToolRuns.stop();
            r.app.lifetime.endProgram();
        }
    });
    whenToolRuns.start(5);
    const int exitCode = r.run(program("sh") + QStringLiteral(" -c \"echo $$ > '") + pidFile +
                               QStringLiteral("'; exec sleep 30\""));
    EXPECT_NE(exitCode, 0) << "the tool must have been ended, not have run to its end";
    EXPECT_TRUE(r.app.lifetime.ending());
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t pid = file.readAll().trimmed().toInt();
    ASSERT_GT(pid, 0);
    EXPECT_NE(::kill(pid, 0), 0) << "the tool must be gone";
    testenv::recoverFromProgramEnd();
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    EXPECT_EQ(loop.exec(), 0) << "event loops run again after the recovery";
}
