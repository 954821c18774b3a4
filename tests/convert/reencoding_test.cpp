/*
 * Checks how a bitrate choice becomes a number, how re-encode names and lame's arguments are
 * built, and what re-encoding a converted file leaves in the temporary folder. The Reencode
 * fixture makes a real converted file, then runs convert::reencode with a choice function it
 * counts, and waits for the completion callback. Tests replace lame with shell scripts to make
 * each step fail, and check whether a failure is silent or reported at its designed handler place.
 */
#include "convert/reencoding.h"
#include "convert_fixtures.h"
#include "shell/failure.h"
#include "support/fake_platform.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

using namespace convertfixtures;

// Blanks anywhere and the case of the unit are ignored, text without a leading number reads as 0,
// and a fraction rounds half to even, so 127.5 and 128.5 both give 128.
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

// One past either end of the signed 16-bit range, or 1e9 in exponent form, throws shell::Failure
// described as Overflow; a call that returns at all counts as a failure.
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

// The re-encode file goes in the given folder as stem, underscore and the choice text with its
// space kept, so vantro12345678 at 128 kbps becomes vantro12345678_128 kbps.mp3; a dot in a folder
// name never shortens the stem.
TEST(ReencodeNames, KeepTheStemAndTheSpaceOfTheChoice) {
    EXPECT_EQ(convert::reencodeFilePath(QStringLiteral("/tmp/t"),
                                        QStringLiteral("/a.b/vantro12345678.mp3"),
                                        QStringLiteral("128 kbps")),
              QStringLiteral("/tmp/t/vantro12345678_128 kbps.mp3"));
    EXPECT_EQ(convert::baseName(QStringLiteral("/x.y/live.set.mp3")), QStringLiteral("live.set"));
    EXPECT_EQ(convert::baseName(QStringLiteral("/x.y/nodot")), QStringLiteral("nodot"));
    // Input and output come last, so the input is $6 to a script wrapping lame, which the
    // replacement-failure test relies on.
    EXPECT_EQ(convert::lameArguments(128, QStringLiteral("/t/vantro11111111.mp3"),
                                     QStringLiteral("/t/vantro11111111_128 kbps.mp3")),
              QStringList({QStringLiteral("-h"), QStringLiteral("-m"), QStringLiteral("s"),
                           QStringLiteral("-b"), QStringLiteral("128"),
                           QStringLiteral("/t/vantro11111111.mp3"),
                           QStringLiteral("/t/vantro11111111_128 kbps.mp3")}));
}

namespace {

// A converted file in the temporary folder, re-encoded with the given tools.
struct Reencode : ConversionCase {
    RecordingProgress progress;
    convert::ToolRunner runner{app.processes, app.lifetime, &progress};
    QString choice = QStringLiteral("96 kbps");
    int choiceReads = 0;
    QString converted;

    void SetUp() override {
        ConversionCase::SetUp();
        converted = makeMp3(temp, QStringLiteral("vantro12345678"));
        ASSERT_FALSE(converted.isEmpty());
    }
    void changeKbps() {
        // The choice is a function, not a value, so a test can change it while lame runs and count
        // how often it is read.
        const convert::Reencoding with{runner, app.messages, tools, [this] {
                                           ++choiceReads;
                                           return choice;
                                       }};
        bool over = false;
        // Completion is known only through the callback, so the test waits up to a minute for over
        // instead of trusting reencode's return.
        convert::reencode(converted, with, [&over] { over = true; });
        EXPECT_TRUE(testenv::waitUntil([&over] { return over; }, std::chrono::minutes(1)));
    }
};

} // namespace

TEST_F(Reencode, TheConvertedFileTakesTheChosenBitrateAndNothingElseStays) {
    changeKbps();
    EXPECT_EQ(audioBitrate(converted), 96000);
    EXPECT_EQ(testenv::fileNames(temp), QStringList{QStringLiteral("vantro12345678.mp3")});
    EXPECT_EQ(choiceReads, 1);
    EXPECT_TRUE(app.messages.shown.empty());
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
    // Each script is tried alone: the empty entry removes lame, the others replace it. A failure
    // removes the converted file, so each pass makes it again.
    for (const QByteArray& script : failingLames) {
        if (script.isEmpty())
            QFile::remove(tools + QStringLiteral("/lame"));
        else
            writeScript(tools, QStringLiteral("lame"), script);
        changeKbps();
        EXPECT_TRUE(testenv::entryNames(temp).isEmpty())
            << script.constData() << ": " << testenv::entryNames(temp).join(u' ').toStdString();
        converted = makeMp3(temp, QStringLiteral("vantro12345678"));
    }
    EXPECT_TRUE(app.messages.shown.empty());
}

TEST_F(Reencode, AChangeOfChoiceDuringLameDoesNotStrandItsOutput) {
    // The choice changes while lame runs; the file lame was told to write is the one
    // that replaces the converted file.
    // lame holds until the test has changed the choice, then does its work.
    const QString release = tools + QStringLiteral("/release-lame");
    // The wrapper polls every 10 ms for the release file, then runs the real lame through the
    // lame.real link with its own arguments.
    writeScript(tools, QStringLiteral("lame"),
                "while [ ! -e '" + QFile::encodeName(release) +
                    "' ]; do sleep 0.01; done; exec \"$0.real\" \"$@\"");
    QFile::link(QStandardPaths::findExecutable(QStringLiteral("lame")),
                tools + QStringLiteral("/lame.real"));
    QTimer whileLameRuns;
    // With a zero interval the timer runs on every loop pass; once the caption shows lame running,
    // it switches to 320 kbps, releases lame and stops, so the change happens once, mid-run.
    QObject::connect(&whileLameRuns, &QTimer::timeout, [&] {
        if (progress.caption().startsWith(QStringLiteral("Please wait.. "))) {
            choice = QStringLiteral("320 kbps");
            testenv::writeFile(release, "");
            whileLameRuns.stop();
        }
    });
    whileLameRuns.start(0);
    changeKbps();
    EXPECT_EQ(choice, QStringLiteral("320 kbps"));
    // Still 96000, since the choice was read before lame started and lame's own output replaced
    // the converted file.
    EXPECT_EQ(audioBitrate(converted), 96000);
    EXPECT_EQ(testenv::fileNames(temp).size(), 1);
}

TEST_F(Reencode, AFileAlreadyAtTheReencodePathIsNeverWrittenThrough) {
    const QString outside = testenv::freshFolder() + QStringLiteral("/precious");
    testenv::writeFile(outside, "keep me");
    // A link under the exact 96 kbps re-encode name points outside; reserving lame's output must
    // refuse it rather than write through it.
    const QString planted = temp + QStringLiteral("/vantro12345678_96 kbps.mp3");
    ASSERT_TRUE(QFile::link(outside, planted));
    changeKbps();
    EXPECT_EQ(fileContent(outside), QByteArray("keep me"));
    EXPECT_FALSE(QFile::exists(converted)) << "a file without the chosen bit rate is no result";
    // The bit rate could not be applied: that is said, not passed over.
    ASSERT_EQ(app.messages.shown.size(), 1u);
    EXPECT_TRUE(app.messages.shown[0].text.startsWith(QStringLiteral("File already exists\r\n")));
    EXPECT_TRUE(app.messages.shown[0].text.contains(QStringLiteral("Bit.changeKBPS at line 120")));
}

TEST_F(Reencode, AChoiceBeyondSixteenBitsIsReportedAtLine118) {
    // 99999 is past 32767, so reading the choice throws Overflow, which is reported and leaves the
    // folder empty.
    choice = QStringLiteral("99999 kbps");
    changeKbps();
    ASSERT_EQ(app.messages.shown.size(), 1u);
    EXPECT_TRUE(app.messages.shown[0].text.startsWith(QStringLiteral("Overflow\r\n")));
    EXPECT_TRUE(app.messages.shown[0].text.contains(QStringLiteral("Bit.changeKBPS at line 118")));
    EXPECT_TRUE(testenv::entryNames(temp).isEmpty());
}

TEST_F(Reencode, AReplacementThatFailsIsReportedAtLine128AndLeavesNoReencodeFile) {
    // lame does its work, then a folder takes the converted file's name.
    writeScript(tools, QStringLiteral("lame"),
                "'" + QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("lame"))) +
                    "' \"$@\" && rm -f \"$6\" && mkdir \"$6\"");
    // $6 is the converted file: the wrapper deletes it and makes a folder in its place, so moving
    // the re-encode file over it fails.
    changeKbps();
    ASSERT_EQ(app.messages.shown.size(), 1u);
    EXPECT_TRUE(app.messages.shown[0].text.startsWith(QStringLiteral("Permission denied\r\n")));
    EXPECT_TRUE(app.messages.shown[0].text.contains(QStringLiteral("Bit.changeKBPS at line 128")));
    EXPECT_EQ(testenv::entryNames(temp), QStringList{QStringLiteral("vantro12345678.mp3")});
    EXPECT_TRUE(QFileInfo(converted).isDir());
}
