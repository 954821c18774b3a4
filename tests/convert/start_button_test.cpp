// "Start Converting" on the real main window: the click reaches the run, the chosen
// bitrate reaches lame, and the results window takes over the files.
#include "convert/bitrate_choice.h"
#include "convert_fixtures.h"
#include "main_window_case.h"
#include "shell/error_report.h"
#include "shell/settings.h"
#include "support/fake_platform.h"
#include "support/media_player_of.h"
#include "ui/main_window.h"
#include "ui/results_window.h"
#include "ui/run_report_boxes.h"

#include <QAudioOutput>
#include <QFile>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace convertfixtures;

namespace {

struct StartButton : MainWindowCase {
    void SetUp() override {
        MainWindowCase::SetUp();
        form.show();
    }

    void addFlac(const QString& name) {
        const QString path = sources + QLatin1Char('/') + name;
        EXPECT_TRUE(testenv::makeFlac(path, 1.0));
        form.sourceList->appendRow(path);
    }
    // Clicks "Start Converting" and waits for the run the click started to end.
    void click() {
        QTest::mouseClick(form.startButton, Qt::LeftButton);
        EXPECT_TRUE(
            testenv::waitUntil([this] { return !form.converting(); }, std::chrono::minutes(5)));
    }
    // True once the first run has made the results window.
    std::shared_ptr<bool> watchResultsWindowMade() {
        auto prepared = std::make_shared<bool>(false);
        form.whenResultsWindowPrepared([prepared] { *prepared = true; });
        return prepared;
    }
    // The results window shows the run's first file, and plays it through its own sound
    // output at half volume.
    void expectFirstFilePlaying() {
        ResultsWindow& results = form.resultsWindow();
        ASSERT_TRUE(results.isVisible());
        ASSERT_GE(results.convertedFiles().count(), 1);
        EXPECT_EQ(results.player->source(), results.convertedFiles().path(0));
        EXPECT_EQ(mediaPlayerOf(results).player()->audioOutput(),
                  mediaPlayerOf(results).audioOutput());
        EXPECT_FLOAT_EQ(mediaPlayerOf(results).audioOutput()->volume(), 0.5f);
        EXPECT_TRUE(testenv::waitUntil(
            [&] {
                return mediaPlayerOf(results).player()->playbackState() ==
                       QMediaPlayer::PlayingState;
            },
            std::chrono::seconds(30)));
    }
    QStringList resultRows() {
        QStringList rows;
        for (int i = 1; i <= form.resultsWindow().resultsList->rowCount(); ++i)
            rows << form.resultsWindow().resultsList->rowText(i);
        return rows;
    }
};

} // namespace

TEST_F(StartButton, AnEmptyListOrARunWithoutResultsStaysOnTheMainWindow) {
    click();
    EXPECT_EQ(app.messages.texts(), QStringList{QStringLiteral("No files added.")});
    EXPECT_FALSE(form.resultsWindowLoaded());

    QFile::remove(tools + QStringLiteral("/ffmpeg"));
    addFlac(QStringLiteral("a.flac"));
    const QString gone = sources + QStringLiteral("/gone.flac");
    form.sourceList->appendRow(gone);
    app.messages.shown.clear();
    click();
    EXPECT_EQ(app.messages.texts(), QStringList{QStringLiteral("Failed to convert file(s).")});
    EXPECT_EQ(app.messages.shown[0].icon, platform::MsgIcon::None);
    // Its details tell each file's reason and where the run's log is.
    const QStringList details = app.messages.shown[0].details.split(u'\n');
    ASSERT_EQ(details.size(), 4) << app.messages.shown[0].details.toStdString();
    EXPECT_EQ(details[0], sources + QStringLiteral("/a.flac: ffmpeg could not be started"));
    EXPECT_EQ(details[1], gone + QStringLiteral(": no such file"));
    EXPECT_TRUE(details[3].startsWith(QStringLiteral("Run log: ") +
                                      qEnvironmentVariable("XDG_STATE_HOME") +
                                      QStringLiteral("/ondavell/run-")))
        << details[3].toStdString();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.resultsWindowLoaded() && form.resultsWindow().isVisible());
    EXPECT_EQ(form.pointer().value(), 0);
    EXPECT_EQ(form.progressBar->value(), 0);
}

TEST_F(StartButton, ConvertedFilesGoToTheResultsWindowWhichTakesThePlaceOfTheMainWindow) {
    addFlac(QStringLiteral("first.flac"));
    const QString notAudio = sources + QStringLiteral("/second.flac");
    testenv::writeFile(notAudio, "this is not audio\n");
    form.sourceList->appendRow(notAudio);
    addFlac(QStringLiteral("third.flac"));

    click();

    // The one that gave no audio is told as the results open.
    EXPECT_EQ(app.messages.texts(),
              QStringList{QStringLiteral("Failed to convert 1 of 3 file(s).")});
    app.messages.shown.clear();
    ResultsWindow& results = form.resultsWindow();
    EXPECT_EQ(resultRows(),
              QStringList({QStringLiteral("first.mp3"), QStringLiteral("third.mp3")}));
    ASSERT_EQ(results.convertedFiles().count(), 2);
    for (const QString& path : results.convertedFiles().paths())
        EXPECT_EQ(audioBitrate(path), 96000) << "the bitrate shown is the one used";
    EXPECT_EQ(results.player->source(), results.convertedFiles().path(0));
    EXPECT_TRUE(results.isVisible());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.pointer().value(), 0);
    EXPECT_EQ(form.progressBar->value(), 0);
    EXPECT_EQ(form.progressBar->caption(), QStringLiteral("Progress Bar"));

    // Back takes the run's folder with the files; a second run replaces the first run's
    // results, and closing the results window removes its folder.
    QTest::mouseClick(results.backButton, Qt::LeftButton);
    EXPECT_TRUE(leftIn(temp).isEmpty()) << leftIn(temp).join(u' ').toStdString();
    form.sourceList->removeRow(1);
    click();
    EXPECT_EQ(resultRows(), QStringList{QStringLiteral("third.mp3")});
    EXPECT_EQ(results.convertedFiles().count(), 1);
    EXPECT_EQ(runFoldersIn(temp).size(), 1);
    results.close();
    EXPECT_TRUE(leftIn(temp).isEmpty());
    testenv::recoverFromProgramEnd();
}

TEST_F(StartButton, TheRowBeingConvertedComesIntoViewWhileTheSelectionStays) {
    // An ffmpeg that gives nothing, and holds on the late row until the test lets it go.
    const QString reached = sources + QStringLiteral("/reached");
    Gate release(sources + QStringLiteral("/release"));
    writeScript(tools, QStringLiteral("ffmpeg"),
                "case \"$(readlink -f \"$6\")\" in */25.flac) : > '" + QFile::encodeName(reached) +
                    "'; " + release.waitHere() + ";; esac; exit 1");
    for (int row = 1; row <= 30; ++row) {
        const QString path = sources + QStringLiteral("/%1.flac").arg(row);
        testenv::writeFile(path, "a source\n");
        form.sourceList->appendRow(path);
    }
    form.sourceList->selectRow(2);
    ui::SourceListView& list = *form.sourceList;

    QRect lateRow;
    int scrolledTo = -1;
    int selectedMeanwhile = -1;
    QTimer whileRowRuns;
    QObject::connect(&whileRowRuns, &QTimer::timeout, [&] {
        if (!QFile::exists(reached))
            return;
        whileRowRuns.stop();
        lateRow = list.rowRect(25);
        scrolledTo = list.verticalScrollBar()->value();
        selectedMeanwhile = list.selectedRow();
        release.pass();
    });
    whileRowRuns.start(5);

    click();

    ASSERT_TRUE(lateRow.isValid()) << "the run never reached the late row";
    EXPECT_GT(scrolledTo, 0);
    EXPECT_GE(lateRow.top(), 0);
    EXPECT_LE(lateRow.bottom(), list.viewport()->height());
    EXPECT_EQ(selectedMeanwhile, 2);
    EXPECT_EQ(list.selectedRow(), 2);
    EXPECT_EQ(app.messages.texts(), QStringList{QStringLiteral("Failed to convert file(s).")});
}

// Four sources, of which two give no audio and one is cut off: the results open with the
// two kept files and one box that counts the failures and explains every file.
TEST_F(StartButton, SomeFilesFailingAreToldOnceAsTheResultsOpenWithTheCutOffOne) {
    addFlac(QStringLiteral("a.flac"));
    const QString broken = sources + QStringLiteral("/broken.flac");
    testenv::writeFile(broken, "not audio at all\n");
    form.sourceList->appendRow(broken);
    const QString cut = sources + QStringLiteral("/cut.flac");
    ASSERT_TRUE(testenv::makeFlac(cut, 5.0));
    QFile file(cut);
    ASSERT_TRUE(file.resize(file.size() * 2 / 5)); // the stream information still says 5 s
    form.sourceList->appendRow(cut);
    const QString gone = sources + QStringLiteral("/gone.flac");
    form.sourceList->appendRow(gone);

    click();

    ASSERT_TRUE(form.resultsWindowLoaded());
    EXPECT_EQ(resultRows(), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("cut.mp3")}));
    ASSERT_EQ(app.messages.texts(),
              QStringList{QStringLiteral("Failed to convert 2 of 4 file(s).")});
    EXPECT_EQ(app.messages.shown[0].title, QStringLiteral("Ondavell"));
    const QString details = app.messages.shown[0].details;
    EXPECT_TRUE(details.contains(broken + QStringLiteral(": not a FLAC file\n")))
        << details.toStdString();
    EXPECT_TRUE(details.contains(gone + QStringLiteral(": no such file")));
    EXPECT_TRUE(details.contains(cut + QStringLiteral(": kept, but it plays ")));
    EXPECT_TRUE(details.contains(QStringLiteral(" of the 5.00 s its source declares")));
    EXPECT_TRUE(details.contains(QStringLiteral("Run log: ")));
    EXPECT_FALSE(details.contains(QStringLiteral("/a.flac")));
}

TEST_F(StartButton, AFailedStepIsTheDesignedReportWhileTheRunWaitsAndEndingUnderItIsSafe) {
    // lame does its work, then a folder takes the converted file's name: the replacement
    // fails at its numbered step.
    writeScript(tools, QStringLiteral("lame"),
                "'" + QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("lame"))) +
                    "' \"$@\" && rm -f \"$6\" && mkdir \"$6\"");
    addFlac(QStringLiteral("a.flac"));
    addFlac(QStringLiteral("b.flac"));
    int progressUnderTheBox = -1;
    app.messages.whileShown = [&](const fakes::ShownMessage& shown) {
        if (shown.title == QStringLiteral("Application Error") && progressUnderTheBox < 0)
            progressUnderTheBox = form.progressBar->value();
    };
    click();
    ASSERT_GE(app.messages.shown.size(), 2u);
    EXPECT_TRUE(app.messages.shown[0].text.startsWith(QStringLiteral("Permission denied\r\n")));
    EXPECT_TRUE(app.messages.shown[0].text.contains(QStringLiteral("Bit.changeKBPS at line 128")));
    EXPECT_EQ(progressUnderTheBox, 50) << "the second file waits for the box to close";
    EXPECT_EQ(app.messages.texts().last(), QStringLiteral("Failed to convert file(s)."));

    // The program ends while the box is open: the tools end, the files go, nothing of the
    // run is touched again.
    app.messages.shown.clear();
    app.messages.whileShown = [&](const fakes::ShownMessage&) { app.lifetime.endProgram(); };
    click();
    EXPECT_EQ(app.messages.shown.size(), 1u);
    EXPECT_TRUE(runFoldersIn(temp).isEmpty());
    EXPECT_TRUE(form.isVisible());
    testenv::recoverFromProgramEnd();
}

// Nothing of the results window is made while the main window waits for the user: the
// first run makes it, and loads it then (the output folder is read then, not at start-up).
TEST_F(StartButton, TheFirstRunMakesTheResultsWindowAndLoadsIt) {
    app.settings.values[shell::kKeyOutputFolder] = QStringLiteral("/srv/at-start");
    const auto prepared = watchResultsWindowMade();
    QCoreApplication::processEvents();
    EXPECT_FALSE(*prepared);
    EXPECT_FALSE(form.resultsWindowLoaded());
    EXPECT_TRUE(app.settings.writes.filter(shell::kKeyOutputFolder).isEmpty());

    app.settings.values[shell::kKeyOutputFolder] = QStringLiteral("/srv/at-first-run");
    addFlac(QStringLiteral("first.flac"));
    addFlac(QStringLiteral("second.flac"));
    click();

    ASSERT_TRUE(testenv::waitUntil([&] { return *prepared; }, std::chrono::minutes(2)));
    expectFirstFilePlaying();
    EXPECT_EQ(form.resultsWindow().outputFolderEdit->text(), QStringLiteral("/srv/at-first-run"));
    EXPECT_EQ(resultRows(),
              (QStringList{QStringLiteral("first.mp3"), QStringLiteral("second.mp3")}));
}

// A run that ends before the window's preparation is through shows the window once it
// is, playing the run's first file.
TEST_F(StartButton, ARunShorterThanThePreparationStillPlaysItsFirstFile) {
    addFlac(QStringLiteral("first.flac"));
    const auto prepared = watchResultsWindowMade();
    click();
    ASSERT_TRUE(testenv::waitUntil([&] { return *prepared && form.resultsWindowLoaded(); },
                                   std::chrono::minutes(2)));
    ASSERT_TRUE(testenv::waitUntil([&] { return form.resultsWindow().isVisible(); }));
    expectFirstFilePlaying();
    EXPECT_EQ(resultRows(), QStringList{QStringLiteral("first.mp3")});
}

TEST(RunReportBoxes, EachFailedStepIsShownAtItsDesignedHandlerAndLine) {
    const std::pair<convert::Step, QString> designed[] = {
        {convert::Step::MakeRunFolder, QStringLiteral("Form1.PushButton2_Click at line 132")},
        {convert::Step::DrawName, QStringLiteral("Form1.PushButton2_Click at line 132")},
        {convert::Step::ReadBitrate, QStringLiteral("Bit.changeKBPS at line 118")},
        {convert::Step::ReserveLameOutput, QStringLiteral("Bit.changeKBPS at line 120")},
        {convert::Step::ReplaceConverted, QStringLiteral("Bit.changeKBPS at line 128")},
    };
    fakes::Messages messages;
    ui::RunReportBoxes boxes(messages);
    for (const auto& [step, place] : designed) {
        messages.shown.clear();
        const convert::StepFailure failure{step, QStringLiteral("Overflow"),
                                           QStringLiteral("Temporary folder: /tmp")};
        if (step == convert::Step::MakeRunFolder) {
            boxes.runFolderFailed(failure);
        } else {
            convert::FileReport report;
            report.result = convert::FileReport::Result::StepFailed;
            report.failedStep = failure;
            boxes.fileReported(1, 1, report);
        }
        ASSERT_EQ(messages.shown.size(), 1u) << place.toStdString();
        EXPECT_EQ(messages.shown[0].text,
                  shell::composeErrorReport(QStringLiteral("Overflow"), place.section(u' ', 0, 0),
                                            place.section(u' ', -1).toInt()));
        EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("Ondavell11/7/2013.") + place));
        EXPECT_EQ(messages.shown[0].details, failure.details);
    }
}
