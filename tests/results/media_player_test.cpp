/*
 * Tests ui::MediaPlayer against real media files: it plays a new source at once at half volume,
 * its controls drive the QMediaPlayer, errors appear in its status text and never as a message
 * box, and audio files show their tags and cover in the audio panel instead of a video area. The
 * fixture builds the player inside a host widget and records through signal connections whether
 * playback ever reached playing and the media ever opened, since the backend passes those states
 * asynchronously and briefly. Tests therefore poll with testenv::waitUntil rather than reading
 * states once.
 */
#include "results_fixture.h"

#include "ui/audio_panel.h"

#include <QApplication>
#include <QAudioOutput>
#include <QLabel>
#include <QMessageBox>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>

using namespace resultstest;

namespace {

// EndOfMedia counts as opened because a short file may end before a check sees loaded or buffered.
bool opened(QMediaPlayer::MediaStatus status) {
    return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
           status == QMediaPlayer::EndOfMedia;
}

// An MP3 the way a conversion leaves it: ID3 tags and the cover picture copied over.
bool makeTaggedMp3(const QString& path, const QString& cover) {
    // A 120 by 80 picture, so the test can recognise the cover later by its size alone.
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(QColor(0x30, 0x90, 0x50));
    if (!picture.save(cover))
        return false;
    // Only arguments without spaces are split from one string; tag values, the stream comment and
    // the paths are appended whole. Input 0 is a two-second 440 Hz sine, input 1 the picture, and
    // both are mapped into an MP3 with ID3v2.3 tags.
    QStringList arguments = QStringLiteral("-nostdin -v error -y -f lavfi -i "
                                           "sine=frequency=440:duration=2 -i")
                                .split(QLatin1Char(' '));
    arguments << cover
              << QStringLiteral("-map 0:a -map 1 -c:a libmp3lame -id3v2_version 3")
                     .split(QLatin1Char(' '))
              << QStringLiteral("-metadata") << QStringLiteral("title=Harbour Lights")
              << QStringLiteral("-metadata") << QStringLiteral("artist=Mira Solvang")
              << QStringLiteral("-metadata") << QStringLiteral("album=Low Tide")
              << QStringLiteral("-metadata:s:v") << QStringLiteral("comment=Cover (front)") << path;
    // Success is judged by a non-empty output file, not by the tool's result.
    testenv::runTool(QStringLiteral("ffmpeg"), arguments);
    return QFileInfo(path).size() > 0;
}

QString labelText(const QWidget& player, const char* name) {
    return player.findChild<QLabel*>(QLatin1String(name))->text();
}

// Used to prove a playback error stays inside the player.
bool anyMessageBox() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(widget))
            return true;
    return false;
}

class PlayerTest : public ::testing::Test {
  protected:
    // The flags only ever turn on (|=), so a later state change cannot hide that a state was
    // reached; host is declared before player, so it exists when the player takes it as parent.
    PlayerTest() {
        QObject::connect(
            player.player(), &QMediaPlayer::playbackStateChanged, &player,
            [this](auto state) { reachedPlaying |= state == QMediaPlayer::PlayingState; });
        QObject::connect(player.player(), &QMediaPlayer::mediaStatusChanged, &player,
                         [this](auto status) { reachedOpened |= opened(status); });
    }
    QWidget host;
    ui::MediaPlayer player{&host};
    bool reachedPlaying = false;
    bool reachedOpened = false;
};

} // namespace

// The volume slider maps 0..100 onto the output's 0..1, so 50 gives 0.5 and 20 gives 0.2; loops of
// 1 means the file plays once.
TEST_F(PlayerTest, AnMp3StartsOnItsOwnAtHalfVolumeAndTheControlsFollowIt) {
    const QString file = testenv::freshFolder() + QStringLiteral("/tone.mp3");
    ASSERT_TRUE(makeMp3(file, 8.0));
    EXPECT_FLOAT_EQ(player.audioOutput()->volume(), 0.5f);
    EXPECT_EQ(player.findChild<QSlider*>(QStringLiteral("volume"))->value(), 50);
    EXPECT_EQ(player.player()->loops(), 1);

    player.setSource(file);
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

    // An empty source stops playback and, once the backend catches up, leaves no media.
    player.setSource(QString());
    EXPECT_TRUE(player.player()->source().isEmpty());
    EXPECT_EQ(player.player()->playbackState(), QMediaPlayer::StoppedState);
    EXPECT_TRUE(testenv::waitUntil(
        [&] { return player.player()->mediaStatus() == QMediaPlayer::NoMedia; }));
}

// 4096 bytes of 'x' are no valid MP3, so the backend reports an error asynchronously.
TEST_F(PlayerTest, AFileItCannotPlayIsReportedInsideThePlayerNeverInADialog) {
    const QString broken = testenv::freshFolder() + QStringLiteral("/broken.mp3");
    testenv::writeFile(broken, QByteArray(4096, 'x'));
    player.setSource(broken);
    ASSERT_TRUE(testenv::waitUntil([&] { return !player.statusText().isEmpty(); },
                                   std::chrono::seconds(20)));
    EXPECT_TRUE(player.statusText().startsWith(QStringLiteral("Cannot play this file")));
    EXPECT_TRUE(testenv::waitUntil(
        [&] { return player.player()->playbackState() == QMediaPlayer::StoppedState; }));
    EXPECT_FALSE(anyMessageBox());

    // The next file starts clean, and a missing one is reported the same way.
    const QString missing = testenv::freshFolder() + QStringLiteral("/gone.mp3");
    player.setSource(missing);
    // A new source clears the previous error at once, before the backend reports on the new file.
    EXPECT_TRUE(player.statusText().isEmpty());
    ASSERT_TRUE(testenv::waitUntil([&] { return !player.statusText().isEmpty(); },
                                   std::chrono::seconds(20)));
    EXPECT_TRUE(testenv::waitUntil(
        [&] { return player.player()->playbackState() == QMediaPlayer::StoppedState; }));
    EXPECT_FALSE(anyMessageBox());
    player.setSource(QString());
    EXPECT_TRUE(player.statusText().isEmpty());
}

// The given display name shows until the title tag arrives; then the artist and album tags and the
// 120 by 80 cover must appear and the display must stay on the audio panel.
TEST_F(PlayerTest, AnAudioFileShowsItsCoverAndTagsInsteadOfAnEmptyVideoArea) {
    const QString folder = testenv::freshFolder();
    const QString tagged = folder + QStringLiteral("/tagged.mp3");
    ASSERT_TRUE(makeTaggedMp3(tagged, folder + QStringLiteral("/cover.png")));
    auto* display = player.findChild<QStackedWidget*>(QStringLiteral("display"));
    auto* panel = player.findChild<ui::AudioPanel*>();

    // The name it is given stands in only until the title tag is read.
    player.setSource(tagged, QStringLiteral("01 Harbour.mp3"));
    EXPECT_EQ(labelText(player, "mediaTitle"), QStringLiteral("01 Harbour.mp3"));
    ASSERT_TRUE(testenv::waitUntil(
        [&] { return labelText(player, "mediaTitle") == QStringLiteral("Harbour Lights"); },
        std::chrono::seconds(20)))
        << qPrintable(labelText(player, "mediaTitle"));
    EXPECT_TRUE(labelText(player, "mediaDetails").contains(QStringLiteral("Mira Solvang")));
    EXPECT_TRUE(labelText(player, "mediaDetails").contains(QStringLiteral("Low Tide")));
    EXPECT_TRUE(testenv::waitUntil([&] { return panel->picture().size() == QSize(120, 80); }))
        << "picture " << panel->picture().width() << "x" << panel->picture().height();
    EXPECT_TRUE(testenv::waitUntil([&] { return reachedOpened; }, std::chrono::seconds(20)));
    EXPECT_FALSE(player.showsVideo());
    EXPECT_EQ(display->currentWidget(), panel);

    // An untagged file given no other name goes by its own under the program's icon, not
    // by the last tags.
    const QString plain = folder + QStringLiteral("/plain tone.mp3");
    ASSERT_TRUE(makeMp3(plain));
    player.setSource(plain);
    EXPECT_EQ(labelText(player, "mediaTitle"), QStringLiteral("plain tone.mp3"));
    // Right after the change the previous cover is no longer shown.
    EXPECT_NE(panel->picture().size(), QSize(120, 80));
    // Waiting until buffered or ended gives any tags time to arrive, so the file name still
    // standing afterwards means none replaced it.
    ASSERT_TRUE(testenv::waitUntil([&] {
        return player.player()->mediaStatus() == QMediaPlayer::BufferedMedia ||
               player.player()->mediaStatus() == QMediaPlayer::EndOfMedia;
    }));
    EXPECT_EQ(labelText(player, "mediaTitle"), QStringLiteral("plain tone.mp3"));
    EXPECT_TRUE(labelText(player, "mediaDetails").isEmpty());
    EXPECT_FALSE(player.showsVideo());

    player.setSource(QString());
    EXPECT_TRUE(labelText(player, "mediaTitle").isEmpty());
    EXPECT_EQ(display->currentWidget(), panel);
}
