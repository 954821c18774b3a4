// The run log in the user's state folder: what each run did and why files gave no
// result, the newest runs only, and never a disturbed run when it cannot be written.
#include "convert/conversion_run.h"
#include "convert/run_log.h"
#include "convert_fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace convertfixtures;

namespace {

struct RunLogCase : ConversionCase {
    RecordingProgress progress;
    RecordingPointer pointer;
    QStandardItemModel list;
    convert::ConversionRun conversion{app.context.platform, app.lifetime, tools, progress, pointer};

    void SetUp() override {
        ConversionCase::SetUp();
        drawEvenly();
    }
    void addRow(const QString& path) { list.appendRow(new QStandardItem(path)); }
    std::optional<shell::ConvertedBatch> start() {
        return convertToEnd(conversion, list, [] { return QStringLiteral("96 kbps"); });
    }
};

QStringList runLogs(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("run-*.log")}, QDir::Files, QDir::Name);
}

} // namespace

TEST_F(RunLogCase, ABrokenFileAndAGoodOneAreBothLoggedWithWhatFfmpegSaid) {
    const QString good = sources + QStringLiteral("/good.flac");
    ASSERT_TRUE(testenv::makeFlac(good));
    const QString broken = sources + QStringLiteral("/broken one.flac");
    testenv::writeFile(broken, "this is not audio\n");
    addRow(broken);
    addRow(good);
    convert::RunLog log;
    conversion.addObserver(&log);

    const auto batch = start();
    ASSERT_TRUE(batch);
    ASSERT_EQ(batch->files.size(), 1);

    const QString folder = qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/ondavell");
    EXPECT_EQ(convert::RunLog::defaultFolder(), folder);
    ASSERT_EQ(runLogs(folder).size(), 1u);
    EXPECT_EQ(log.path(), folder + QLatin1Char('/') + runLogs(folder).first());
    EXPECT_FALSE(
        QFileInfo(log.path()).permissions().testAnyFlags(QFile::ReadOther | QFile::ReadGroup));
    const QString text = QString::fromUtf8(fileContent(log.path()));
    EXPECT_TRUE(text.contains(QStringLiteral("Sources (2):\n  ") + broken + QStringLiteral("\n  ") +
                              good + QLatin1Char('\n')))
        << text.toStdString();
    // The command as a shell would take it, the exit code and ffmpeg's own last words.
    // ffmpeg reads the source the run opened and checked.
    EXPECT_TRUE(text.contains(
        QRegularExpression(QRegularExpression::escape(QStringLiteral("$ ") + tools +
                                                      QStringLiteral("/ffmpeg -protocol_whitelist "
                                                                     "file -f flac -i /dev/fd/")) +
                           QStringLiteral("\\d+ "))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("  exit code 1\n")));
    ASSERT_EQ(log.failures().size(), 1);
    EXPECT_EQ(log.failures()[0].source, broken);
    const QString reason = log.failures()[0].reason;
    EXPECT_EQ(reason, QStringLiteral("not a FLAC file"));
    // Several of ffmpeg's last lines, naming the source as the user knows it (never the
    // descriptor it was handed), then the reason.
    const QString brokenPart = text.section(QStringLiteral("[2/2]"), 0, 0);
    EXPECT_GE(brokenPart.count(QStringLiteral("\n  | ")), 3) << text.toStdString();
    EXPECT_TRUE(brokenPart.contains(QStringLiteral("  | Conversion failed!\n"
                                                   "  no result: not a FLAC file\n")))
        << text.toStdString();
    for (const QString& line : brokenPart.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("  | "))) {
            EXPECT_FALSE(line.contains(QStringLiteral("/dev/fd/"))) << line.toStdString();
        }
    }
    // The good file's tools succeeded: their commands and codes, not their chatter.
    const QString goodPart = text.section(QStringLiteral("[2/2]"), 1);
    EXPECT_TRUE(goodPart.contains(QStringLiteral("/lame -h -m s -b 96 ")));
    EXPECT_EQ(goodPart.count(QStringLiteral("  exit code 0\n")), 2);
    EXPECT_FALSE(goodPart.contains(QStringLiteral("  | ")));
    EXPECT_TRUE(text.contains(QStringLiteral("Kept 1 of 2 files; 1 gave no result.")));
}

TEST(RunLog, OnlyTheNewestRunsAreKeptAndOtherFilesStay) {
    const QString folder = testenv::freshFolder(QStringLiteral("log"));
    testenv::writeFile(folder + QStringLiteral("/notes.txt"), "mine\n");
    convert::RunLog log(folder);
    const int runs = convert::RunLog::kRunsKept + 3;
    for (int run = 1; run <= runs; ++run) {
        log.runStarted({QStringLiteral("/music/%1.flac").arg(run)});
        log.fileFailed(QStringLiteral("/music/%1.flac").arg(run), QStringLiteral("no such file"));
        log.runEnded(0);
    }
    const QStringList kept = runLogs(folder);
    ASSERT_EQ(kept.size(), convert::RunLog::kRunsKept);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/notes.txt")));
    // Oldest first by name: the first three runs are the ones gone.
    for (int index = 0; index < kept.size(); ++index)
        EXPECT_TRUE(fileContent(folder + QLatin1Char('/') + kept[index])
                        .contains(QStringLiteral("/music/%1.flac").arg(index + 4).toUtf8()))
            << kept[index].toStdString();
    EXPECT_EQ(log.failureDetails(),
              QStringLiteral("/music/%1.flac: no such file\n\nRun log: ").arg(runs) + log.path());
}

TEST(RunLog, ALogThatCannotBeWrittenStillTellsTheReasons) {
    const QString notAFolder =
        testenv::freshFolder(QStringLiteral("log")) + QStringLiteral("/file");
    testenv::writeFile(notAFolder, "x");
    convert::RunLog log(notAFolder + QStringLiteral("/ondavell"));
    log.runStarted({QStringLiteral("/music/a.flac")});
    log.fileStarted(1, 1, QStringLiteral("/music/a.flac"));
    log.fileFailed(QStringLiteral("/music/a.flac"), QStringLiteral("no such file"));
    log.runEnded(0);
    EXPECT_TRUE(log.path().isEmpty());
    EXPECT_EQ(log.failureDetails(), QStringLiteral("/music/a.flac: no such file"));
}

// A neighbour who can write into the log folder, or made it a link into a shared folder,
// could plant names that sort after the user's logs and so make each run remove them.
TEST(RunLog, LogsGoOnlyIntoAFolderOfTheUsersOwnAndOnlyTheirLogsCount) {
    const auto oneRun = [](convert::RunLog& log) {
        log.runStarted({QStringLiteral("/music/a.flac")});
        log.runEnded(1);
    };
    const QString shared = testenv::freshFolder(QStringLiteral("shared"));
    QFile::setPermissions(shared, QFile::permissions(shared) | QFile::WriteOther);
    const QString link =
        testenv::freshFolder(QStringLiteral("state")) + QStringLiteral("/ondavell");
    ASSERT_TRUE(QFile::link(shared, link));
    for (const QString& folder : {link, shared}) {
        convert::RunLog log(folder);
        oneRun(log);
        EXPECT_TRUE(log.path().isEmpty()) << folder.toStdString();
    }
    EXPECT_TRUE(runLogs(shared).isEmpty());

    // In a folder of the user's own, names planted that sort after every run are no run:
    // a link, and (where the test may hand a file to another user) someone else's file.
    const QString own = testenv::freshFolder(QStringLiteral("log"));
    const QString planted = own + QStringLiteral("/run-99991231-235959.999-1.log");
    testenv::writeFile(shared + QStringLiteral("/target"), "planted\n");
    ASSERT_TRUE(QFile::link(shared + QStringLiteral("/target"), planted));
    const QString foreign = own + QStringLiteral("/run-99991231-235959.999-2.log");
    testenv::writeFile(foreign, "planted\n");
    const bool foreignOwned = ::chown(QFile::encodeName(foreign).constData(), 65534, 65534) == 0;
    if (!foreignOwned)
        QFile::remove(foreign);
    convert::RunLog log(own);
    for (int run = 0; run < convert::RunLog::kRunsKept; ++run)
        oneRun(log);
    QStringList ours = runLogs(own);
    ours.removeAll(QFileInfo(foreign).fileName());
    ours.removeAll(QFileInfo(planted).fileName());
    EXPECT_EQ(ours.size(), convert::RunLog::kRunsKept);
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
    if (foreignOwned) {
        EXPECT_TRUE(QFile::exists(foreign));
    }
}
