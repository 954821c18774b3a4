#include "results_fixture.h"

#include <QApplication>
#include <QAudioOutput>
#include <QLabel>
#include <QMessageBox>
#include <QSlider>
#include <QToolButton>

using namespace resultstest;

namespace {

bool opened(QMediaPlayer::MediaStatus status) {
    return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
           status == QMediaPlayer::EndOfMedia;
}

bool anyMessageBox() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(widget))
            return true;
    return false;
}

class PlayerTest : public ::testing::Test {
  protected:
    PlayerTest() {
        QObject::connect(
            player.player(), &QMediaPlayer::playbackStateChanged, &player,
            [this](auto state) { reachedPlaying |= state == QMediaPlayer::PlayingState; });
        QObject::connect(player.player(), &QMediaPlayer::mediaStatusChanged, &player,
                         [this](auto status) { reachedOpened |= opened(status); });
    }
    QWidget host;
    results::MediaPlayer player{&host};
    bool reachedPlaying = false;
    bool reachedOpened = false;
};

} // namespace

TEST_F(PlayerTest, AnMp3StartsOnItsOwnAtHalfVolumeAndTheControlsFollowIt) {
    const QString file = testenv::freshFolder() + QStringLiteral("/tone.mp3");
    ASSERT_TRUE(makeMp3(file, 8.0));
    EXPECT_FLOAT_EQ(player.audioOutput()->volume(), 0.5f);
    EXPECT_EQ(player.findChild<QSlider*>(QStringLiteral("volume"))->value(), 50);
    EXPECT_EQ(player.player()->loops(), 1);

    player.setURL(file);
    EXPECT_EQ(player.player()->playbackState(), QMediaPlayer::PlayingState);
    ASSERT_TRUE(testenv::waitUntil([&] { return reachedOpened; }, std::chrono::seconds(20)))
        << "status " << player.player()->mediaStatus();
    EXPECT_TRUE(player.statusText().isEmpty()) << qPrintable(player.statusText());
    EXPECT_TRUE(testenv::waitUntil([&] { return player.player()->duration() > 7000; }));
    EXPECT_TRUE(player.findChild<QLabel*>(QStringLiteral("times"))
                    ->text()
                    .endsWith(QStringLiteral("/ 0:08")));

    player.findChild<QSlider*>(QStringLiteral("volume"))->setValue(20);
    EXPECT_FLOAT_EQ(player.audioOutput()->volume(), 0.2f);
    // Without a sound device the pipeline may stop early; the buttons are judged only
    // while it really plays.
    if (player.player()->playbackState() == QMediaPlayer::PlayingState) {
        player.findChild<QToolButton*>(QStringLiteral("playPause"))->click();
        EXPECT_EQ(player.player()->playbackState(), QMediaPlayer::PausedState);
        player.findChild<QToolButton*>(QStringLiteral("playPause"))->click();
        EXPECT_EQ(player.player()->playbackState(), QMediaPlayer::PlayingState);
    }
    player.findChild<QToolButton*>(QStringLiteral("stop"))->click();
    EXPECT_EQ(player.player()->playbackState(), QMediaPlayer::StoppedState);

    player.setURL(QString());
    EXPECT_TRUE(player.player()->source().isEmpty());
    EXPECT_EQ(player.player()->playbackState(), QMediaPlayer::StoppedState);
    EXPECT_TRUE(testenv::waitUntil(
        [&] { return player.player()->mediaStatus() == QMediaPlayer::NoMedia; }));
}

TEST_F(PlayerTest, AFileItCannotPlayIsReportedInsideThePlayerNeverInADialog) {
    const QString broken = testenv::freshFolder() + QStringLiteral("/broken.mp3");
    testenv::writeFile(broken, QByteArray(4096, 'x'));
    player.setURL(broken);
    ASSERT_TRUE(testenv::waitUntil([&] { return !player.statusText().isEmpty(); },
                                   std::chrono::seconds(20)));
    EXPECT_TRUE(player.statusText().startsWith(QStringLiteral("Cannot play this file")));
    EXPECT_TRUE(testenv::waitUntil(
        [&] { return player.player()->playbackState() == QMediaPlayer::StoppedState; }));
    EXPECT_FALSE(anyMessageBox());

    // The next file starts clean, and a missing one is reported the same way.
    const QString missing = testenv::freshFolder() + QStringLiteral("/gone.mp3");
    player.setURL(missing);
    EXPECT_TRUE(player.statusText().isEmpty());
    ASSERT_TRUE(testenv::waitUntil([&] { return !player.statusText().isEmpty(); },
                                   std::chrono::seconds(20)));
    EXPECT_TRUE(testenv::waitUntil(
        [&] { return player.player()->playbackState() == QMediaPlayer::StoppedState; }));
    EXPECT_FALSE(anyMessageBox());
    player.setURL(QString());
    EXPECT_TRUE(player.statusText().isEmpty());
}
