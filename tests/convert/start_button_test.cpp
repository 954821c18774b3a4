// "Start Converting" on the real main window: the click reaches the run, the chosen
// bitrate reaches lame, and the results window takes over the files.
#include "convert/bitrate_choice.h"
#include "convert_fixtures.h"
#include "support/fake_platform.h"
#include "ui/main_window.h"
#include "ui/media_player.h"
#include "ui/results_window.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace convertfixtures;

namespace {

struct StartButton : ConversionCase {
    MainWindow form{app.context};

    void SetUp() override {
        ConversionCase::SetUp();
        for (int i = 0; i < 100; ++i)
            app.random.draws.push_back((i % 9 + 0.5) / 9.0);
        form.sourceList->addColumn(QStringLiteral("FLAC File(s)"));
        form.bitrateBox->addItems(convert::bitrateEntries());
        form.bitrateBox->setCurrentText(QStringLiteral("96 kbps"));
        form.show();
    }
    void TearDown() override {
        if (form.resultsWindowLoaded())
            form.resultsWindow().player->setSource(QString());
        ConversionCase::TearDown();
    }

    void addFlac(const QString& name) {
        const QString path = sources + QLatin1Char('/') + name;
        EXPECT_TRUE(testenv::makeFlac(path, 1.0));
        form.sourceList->addRow(path);
    }
    void click() { QTest::mouseClick(form.startButton, Qt::LeftButton); }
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
    app.messages.shown.clear();
    click();
    EXPECT_EQ(app.messages.texts(), QStringList{QStringLiteral("Failed to convert file(s).")});
    EXPECT_EQ(app.messages.shown[0].icon, platform::MsgIcon::None);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.resultsWindowLoaded() && form.resultsWindow().isVisible());
    EXPECT_EQ(form.pointer().value(), 0);
    EXPECT_EQ(form.progressBar->value(), 0);
}

TEST_F(StartButton, ConvertedFilesGoToTheResultsWindowWhichTakesThePlaceOfTheMainWindow) {
    addFlac(QStringLiteral("first.flac"));
    const QString notAudio = sources + QStringLiteral("/second.flac");
    testenv::writeFile(notAudio, "this is not audio\n");
    form.sourceList->addRow(notAudio);
    addFlac(QStringLiteral("third.flac"));

    click();

    EXPECT_TRUE(app.messages.shown.empty()) << app.messages.texts().join(u'|').toStdString();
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
