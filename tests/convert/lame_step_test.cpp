#include "convert/file_conversion.h"
#include "convert/lame_step.h"
#include "convert_fixtures.h"
#include "shell/failure.h"
#include "shell/path_helpers.h"
#include "support/fake_platform.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

using namespace convertfixtures;

TEST(ParseKbps, ReadsTheLeadingNumberOfTheChoice) {
    EXPECT_EQ(convert::parseBitrate(QStringLiteral("8 kbps")), 8);
    EXPECT_EQ(convert::parseBitrate(QStringLiteral("320 kbps")), 320);
    EXPECT_EQ(convert::parseBitrate(QStringLiteral("320 KBPS")), 320);
    EXPECT_EQ(convert::parseBitrate(QStringLiteral("  96kBpS  ")), 96);
    EXPECT_EQ(convert::parseBitrate(QString()), 0);
    EXPECT_EQ(convert::parseBitrate(QStringLiteral("fast")), 0);
    EXPECT_EQ(convert::parseBitrate(QStringLiteral("1 28 kbps")), 128); // blanks inside are ignored
    EXPECT_EQ(convert::parseBitrate(QStringLiteral("127.5 kbps")), 128); // half goes to even
    EXPECT_EQ(convert::parseBitrate(QStringLiteral("128.5 kbps")), 128);
    EXPECT_EQ(convert::parseBitrate(QStringLiteral("-8 kbps")), -8);
    EXPECT_EQ(convert::parseBitrate(QStringLiteral("32767 kbps")), 32767);
}

TEST(ParseKbps, NumbersBeyondSixteenBitsOverflow) {
    for (const QString& text :
         {QStringLiteral("32768 kbps"), QStringLiteral("-32769"), QStringLiteral("1e9 kbps")}) {
        try {
            convert::parseBitrate(text);
            ADD_FAILURE() << text.toStdString();
        } catch (const shell::Failure& failure) {
            EXPECT_EQ(failure.description(), QStringLiteral("Overflow"));
        }
    }
}

TEST(ReencodeNames, KeepTheStemAndTheSpaceOfTheChoice) {
    EXPECT_EQ(convert::reencodeFilePath(QStringLiteral("/tmp/t"),
                                        QStringLiteral("/a.b/vantro12345678.mp3"),
                                        QStringLiteral("128 kbps")),
              QStringLiteral("/tmp/t/vantro12345678_128 kbps.mp3"));
    EXPECT_EQ(shell::baseName(QStringLiteral("/x.y/live.set.mp3")), QStringLiteral("live.set"));
    EXPECT_EQ(shell::baseName(QStringLiteral("/x.y/nodot")), QStringLiteral("nodot"));
}

namespace {

// One source through its job, with the real ffmpeg and the given lame: the job's files go
// into the temporary folder, where the converted file gets the name the fake draws give.
struct Reencode : ConversionCase {
    RecordingProgress progress;
    QString choice = QStringLiteral("96 kbps");
    int choiceReads = 0;
    QString source = sources + QStringLiteral("/song.flac");
    QString converted = temp + QStringLiteral("/vantro55555555.mp3");
    convert::FileReport report;

    void SetUp() override {
        ConversionCase::SetUp();
        ASSERT_TRUE(testenv::makeFlac(source, 1.0, QStringLiteral("song")));
    }
    void changeKbps(bool encodeOnce = false) {
        convert::JobSetting setting{app.processes,
                                    app.random,
                                    app.clock,
                                    app.lifetime,
                                    tools,
                                    temp,
                                    [this] {
                                        ++choiceReads;
                                        return choice;
                                    },
                                    &progress};
        setting.choices.encodeOnce = encodeOnce;
        convert::FileConversion job(setting, source);
        bool over = false;
        job.start([&over] { over = true; });
        EXPECT_TRUE(testenv::waitUntil([&over] { return over; }, std::chrono::minutes(1)));
        report = job.report();
    }
    void expectFailedStep(convert::Step step, const QString& description) const {
        ASSERT_TRUE(report.failedStep);
        EXPECT_EQ(report.result, convert::FileReport::Result::StepFailed);
        EXPECT_EQ(report.failedStep->step, step);
        EXPECT_EQ(report.failedStep->description, description);
        // One reason, naming the step, for a terminal's line about the file.
        EXPECT_EQ(report.reason(), report.failedStep->doing() + QStringLiteral(": ") + description);
    }
};

} // namespace

TEST_F(Reencode, TheConvertedFileTakesTheChosenBitrateAndNothingElseStays) {
    changeKbps();
    EXPECT_EQ(audioBitrate(converted), 96000);
    EXPECT_EQ(testenv::fileNames(temp), QStringList{QStringLiteral("vantro55555555.mp3")});
    EXPECT_EQ(choiceReads, 1);
    EXPECT_EQ(report.result, convert::FileReport::Result::Converted);
    EXPECT_EQ(progress.caption(), QStringLiteral("Progress Bar"));
}

TEST_F(Reencode, AFailedReencodingLeavesNothingBehind) {
    // Missing; writing something, then failing; succeeding without an audio frame;
    // killed; crashing. Each leaves neither the converted file nor a re-encode file.
    const QByteArray failingLames[] = {
        QByteArray(), QByteArray(kLastArgumentToOut) + "printf 'ID3junk' > \"$out\"; exit 2",
        QByteArray(kLastArgumentToOut) +
            "printf 'ID3\\004\\000\\000\\000\\000\\000\\000' > \"$out\"",
        QByteArray(kLastArgumentToOut) + "printf 'ID3junk' > \"$out\"; kill -9 $$",
        "kill -SEGV $$"};
    for (const QByteArray& script : failingLames) {
        if (script.isEmpty())
            QFile::remove(tools + QStringLiteral("/lame"));
        else
            writeScript(tools, QStringLiteral("lame"), script);
        changeKbps();
        EXPECT_TRUE(testenv::entryNames(temp).isEmpty())
            << script.constData() << ": " << testenv::entryNames(temp).join(u' ').toStdString();
        EXPECT_TRUE(report.gaveNoResult());
        EXPECT_FALSE(report.failedStep);
    }
}

TEST_F(Reencode, AChangeOfChoiceDuringLameDoesNotStrandItsOutput) {
    // The choice changes while lame runs; the file lame was told to write is the one
    // that replaces the converted file.
    // lame holds until the test has changed the choice, then does its work.
    Gate release(tools + QStringLiteral("/release-lame"));
    writeScript(tools, QStringLiteral("lame"), release.waitHere() + "exec \"$0.real\" \"$@\"");
    QFile::link(QStandardPaths::findExecutable(QStringLiteral("lame")),
                tools + QStringLiteral("/lame.real"));
    QTimer whileLameRuns;
    QObject::connect(&whileLameRuns, &QTimer::timeout, [&] {
        // lame's output name is taken just before it starts.
        if (QFile::exists(temp + QStringLiteral("/vantro55555555_96 kbps.mp3"))) {
            choice = QStringLiteral("320 kbps");
            release.pass();
            whileLameRuns.stop();
        }
    });
    whileLameRuns.start(0);
    changeKbps();
    EXPECT_EQ(choice, QStringLiteral("320 kbps"));
    EXPECT_EQ(audioBitrate(converted), 96000);
    EXPECT_EQ(testenv::fileNames(temp).size(), 1);
}

TEST_F(Reencode, AFileAlreadyAtTheReencodePathIsNeverWrittenThrough) {
    const QString outside = testenv::freshFolder() + QStringLiteral("/precious");
    testenv::writeFile(outside, "keep me");
    const QString planted = temp + QStringLiteral("/vantro55555555_96 kbps.mp3");
    ASSERT_TRUE(QFile::link(outside, planted));
    changeKbps();
    EXPECT_EQ(fileContent(outside), QByteArray("keep me"));
    EXPECT_FALSE(QFile::exists(converted)) << "a file without the chosen bit rate is no result";
    // The bit rate could not be applied: that is said, not passed over.
    expectFailedStep(convert::Step::ReserveLameOutput, QStringLiteral("File already exists"));
}

TEST_F(Reencode, AChoiceBeyondSixteenBitsIsReported) {
    choice = QStringLiteral("99999 kbps");
    changeKbps();
    expectFailedStep(convert::Step::ReadBitrate, QStringLiteral("Overflow"));
    EXPECT_TRUE(testenv::entryNames(temp).isEmpty());
}

TEST_F(Reencode, AReplacementThatFailsIsReportedAndLeavesNoReencodeFile) {
    // lame does its work, then a folder takes the converted file's name.
    writeScript(tools, QStringLiteral("lame"),
                "'" + QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("lame"))) +
                    "' \"$@\" && rm -f \"$6\" && mkdir \"$6\"");
    changeKbps();
    expectFailedStep(convert::Step::ReplaceConverted, QStringLiteral("Permission denied"));
    EXPECT_EQ(testenv::entryNames(temp), QStringList{QStringLiteral("vantro55555555.mp3")});
    EXPECT_TRUE(QFileInfo(converted).isDir());
}

TEST_F(Reencode, EncodingOnceTakesTheChosenRateAndTellsWhicheverPipedToolFailed) {
    changeKbps(true);
    EXPECT_EQ(report.result, convert::FileReport::Result::Converted);
    EXPECT_EQ(audioBitrate(converted), 96000);
    EXPECT_EQ(testenv::fileNames(temp), QStringList{QStringLiteral("vantro55555555.mp3")});
    ASSERT_EQ(report.tools.size(), 2);
    EXPECT_TRUE(report.tools[0].program.endsWith(QStringLiteral("/ffmpeg")));
    QFile::remove(converted);

    // lame ends before reading a byte: ffmpeg then loses its reader, and lame is named.
    writeScript(tools, QStringLiteral("lame"), "echo 'lame: cannot encode' >&2; exit 3");
    changeKbps(true);
    EXPECT_EQ(report.result, convert::FileReport::Result::ToolFailed);
    EXPECT_EQ(report.reason(), QStringLiteral("lame exited with code 3: lame: cannot encode"));
    EXPECT_TRUE(testenv::entryNames(temp).isEmpty());

    // ffmpeg fails on the source while lame takes what came: ffmpeg is named, and lame's
    // output is no result.
    writeScript(tools, QStringLiteral("lame"),
                QByteArray(kLastArgumentToOut) + "cat > \"$out\"; exit 0");
    writeScript(tools, QStringLiteral("ffmpeg"), "echo 'Invalid data found' >&2; exit 1");
    changeKbps(true);
    EXPECT_EQ(report.result, convert::FileReport::Result::ToolFailed);
    EXPECT_EQ(report.reason(), QStringLiteral("ffmpeg exited with code 1: Invalid data found"));
    EXPECT_TRUE(testenv::entryNames(temp).isEmpty());

    // An ffmpeg that cannot start starts no lame.
    QFile::remove(tools + QStringLiteral("/ffmpeg"));
    changeKbps(true);
    EXPECT_EQ(report.result, convert::FileReport::Result::ToolFailed);
    ASSERT_EQ(report.tools.size(), 1);
    EXPECT_FALSE(report.tools[0].started);
    EXPECT_TRUE(testenv::entryNames(temp).isEmpty());
}
