/*
 * Wraps a QMediaPlayer with an audio output and a video widget, and places play/pause, stop, a
 * position slider, a time label and a volume slider under the video and a status label. setURL
 * gives the player a local file and starts it. An empty path stops the player and clears its
 * source. Duration and position signals keep the slider and the time label in step, and dragging
 * the slider seeks. Playback errors appear in the status label.
 */
#include "results/media_player.h"

#include <QAudioOutput>
#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QMediaPlayer>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVideoWidget>

namespace results {

namespace {
// Minutes are not folded into hours, and seconds are padded to two digits: 125000 ms gives 125 s,
// shown as "2:05".
QString clockText(qint64 ms) {
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

MediaPlayer::MediaPlayer(QWidget* parent) : QWidget(parent) {
    player_ = new QMediaPlayer(this);
    audio_ = new QAudioOutput(this);
    // Half volume matches the volume slider's starting value of 50, so the two agree before the
    // slider is first moved.
    audio_->setVolume(0.5f);
    player_->setAudioOutput(audio_);
    // One loop means each source plays through once and then stops.
    player_->setLoops(1);

    video_ = new QVideoWidget(this);
    player_->setVideoOutput(video_);
    status_ = new QLabel(this);
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);

    playPause_ = new QToolButton(this);
    playPause_->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    playPause_->setToolTip(tr("Play / Pause"));
    stop_ = new QToolButton(this);
    stop_->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    stop_->setToolTip(tr("Stop"));
    position_ = new QSlider(Qt::Horizontal, this);
    position_->setToolTip(tr("Position"));
    times_ = new QLabel(QStringLiteral("0:00 / 0:00"), this);
    volume_ = new QSlider(Qt::Horizontal, this);
    volume_->setRange(0, 100);
    volume_->setValue(50);
    volume_->setMaximumWidth(90);
    volume_->setToolTip(tr("Volume"));

    auto* controls = new QHBoxLayout;
    controls->addWidget(playPause_);
    controls->addWidget(stop_);
    controls->addWidget(position_, 1);
    controls->addWidget(times_);
    controls->addWidget(volume_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(video_, 1);
    layout->addWidget(status_);
    layout->addLayout(controls);

    // Play is tried only once a path has been set, so the button does nothing before setURL.
    connect(playPause_, &QToolButton::clicked, this, [this] {
        if (player_->playbackState() == QMediaPlayer::PlayingState)
            player_->pause();
        else if (!url_.isEmpty())
            player_->play();
    });
    connect(stop_, &QToolButton::clicked, this, &MediaPlayer::stop);
    // sliderMoved fires only for user drags, so the slider updates made by showPosition never turn
    // into a seek.
    connect(position_, &QSlider::sliderMoved, player_, &QMediaPlayer::setPosition);
    connect(volume_, &QSlider::valueChanged, this,
            [this](int value) { audio_->setVolume(value / 100.0f); });
    // A new duration resets the slider's range in milliseconds and refreshes the time label's
    // total.
    connect(player_, &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
        position_->setRange(0, static_cast<int>(duration));
        showPosition(player_->position());
    });
    connect(player_, &QMediaPlayer::positionChanged, this, &MediaPlayer::showPosition);
    connect(player_, &QMediaPlayer::playbackStateChanged, this, [this](auto state) {
        playPause_->setIcon(style()->standardIcon(state == QMediaPlayer::PlayingState
                                                      ? QStyle::SP_MediaPause
                                                      : QStyle::SP_MediaPlay));
    });
    connect(player_, &QMediaPlayer::errorOccurred, this, &MediaPlayer::showError);
}

void MediaPlayer::setURL(const QString& path) {
    url_ = path;
    status_->clear();
    if (path.isEmpty()) {
        player_->stop();
        player_->setSource(QUrl());
        return;
    }
    player_->setSource(QUrl::fromLocalFile(path));
    status_->setText(tr("Playing %1").arg(QFileInfo(path).fileName()));
    player_->play();
}

void MediaPlayer::stop() { player_->stop(); }

QString MediaPlayer::statusText() const { return status_->text(); }

// While the user holds the slider, playback progress leaves the handle where it is, but the time
// label still updates.
void MediaPlayer::showPosition(qint64 positionMs) {
    if (!position_->isSliderDown())
        position_->setValue(static_cast<int>(positionMs));
    times_->setText(clockText(positionMs) + QStringLiteral(" / ") + clockText(player_->duration()));
}

void MediaPlayer::showError() {
    status_->setText(tr("Cannot play this file: %1").arg(player_->errorString()));
}

} // namespace results
