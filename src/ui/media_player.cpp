/*
 * Builds the preview player widget: a stacked display (the audio panel or the video widget) above
 * a row of controls, driven by a QMediaPlayer and QAudioOutput taken from a Backend that may have
 * been made earlier, piece by piece. The constructor makes the controls before it hands the video
 * widget to the player, and it connects the signals last. Player signals update the slider, the
 * times label, the play/pause icon, the tags, the error status and the shown page, while the
 * position and volume sliders feed back into the player. showingPosition_ marks slider changes
 * that come from the player, and errorShown_ keeps only the first error of each source.
 */
#include "ui/media_player.h"

#include "ui/accessibility.h"
#include "ui/audio_panel.h"
#include "ui/media_icons.h"

#include <QAudioOutput>
#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QMediaMetaData>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVideoWidget>

namespace ui {

namespace {
// Shared by the volume slider and the audio output so that both start at one level: 50 on the
// slider is 0.5 on the output.
constexpr int kStartVolume = 50;

// Minutes and zero-padded seconds, with negative times shown as 0:00 and no hours; for example,
// 125000 ms is 125 s, shown as "2:05".
QString clockText(qint64 ms) {
    const qint64 seconds = qMax<qint64>(ms, 0) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QToolButton* toolButton(QWidget* parent, const QString& name, QStyle::StandardPixmap icon,
                        const QString& tip, const QString& accessibleName) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    // Raised or not decides the ground its icon is judged on.
    button->setAutoRaise(true);
    setMediaIcon(*button, icon);
    button->setToolTip(tip);
    button->setAccessibleName(accessibleName);
    return button;
}
} // namespace

// Does nothing when a player already exists, so makeAudio and repeated passes can call it freely;
// setLoops(1) plays each file once.
void MediaPlayer::Backend::makePlayer() {
    if (player)
        return;
    player = new QMediaPlayer;
    player->setLoops(1);
}

void MediaPlayer::Backend::makeAudio() {
    makePlayer();
    if (audio)
        return;
    // Parented to the player, the output goes when the player is deleted.
    audio = new QAudioOutput(player);
    audio->setVolume(kStartVolume / 100.0f);
    player->setAudioOutput(audio);
}

MediaPlayer::MediaPlayer(QWidget* parent) : MediaPlayer(parent, Backend()) {}

MediaPlayer::MediaPlayer(QWidget* parent, Backend backend) : PreviewPlayer(parent) {
    // Fills in whatever the backend lacks, so a default Backend gets both pieces here.
    backend.makeAudio();
    player_ = backend.player;
    audio_ = backend.audio;
    // From here on, the widget owns the player and, through it, the audio output.
    player_->setParent(this);
    buildControls();
    // video_ exists only once buildControls has run, so this order is needed.
    player_->setVideoOutput(video_);
    wireControls();
}

void MediaPlayer::buildControls() {
    display_ = new QStackedWidget(this);
    display_->setObjectName(QStringLiteral("display"));
    audioPanel_ = new AudioPanel(display_);
    video_ = new QVideoWidget(display_);
    display_->addWidget(audioPanel_);
    display_->addWidget(video_);

    playPause_ = toolButton(this, QStringLiteral("playPause"), QStyle::SP_MediaPlay,
                            tr("Play / Pause"), tr("Play"));
    stop_ = toolButton(this, QStringLiteral("stop"), QStyle::SP_MediaStop, tr("Stop"), tr("Stop"));
    // It counts milliseconds for a smooth handle, but is read out in seconds.
    position_ = new MillisecondSlider(Qt::Horizontal, this);
    position_->setObjectName(QStringLiteral("position"));
    position_->setToolTip(tr("Position"));
    position_->setAccessibleName(tr("Position (seconds)"));
    // Empty until durationChanged reports the file's length.
    position_->setRange(0, 0);
    times_ = new QLabel(QStringLiteral("0:00 / 0:00"), this);
    times_->setObjectName(QStringLiteral("times"));
    volume_ = new QSlider(Qt::Horizontal, this);
    volume_->setObjectName(QStringLiteral("volume"));
    volume_->setRange(0, 100);
    volume_->setValue(kStartVolume);
    volume_->setMaximumWidth(90);
    volume_->setToolTip(tr("Volume"));
    volume_->setAccessibleName(tr("Volume"));

    auto* controls = new QHBoxLayout;
    controls->addWidget(playPause_);
    controls->addWidget(stop_);
    controls->addWidget(position_, 1);
    controls->addWidget(times_);
    controls->addWidget(volume_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(display_, 1);
    layout->addLayout(controls);
}

void MediaPlayer::wireControls() {
    connect(playPause_, &QToolButton::clicked, this, &MediaPlayer::togglePlaying);
    connect(stop_, &QToolButton::clicked, this, &MediaPlayer::stop);
    // Dragging or clicking the slider seeks; the player's own progress must not.
    connect(position_, &QSlider::valueChanged, this, [this](int value) {
        if (!showingPosition_)
            player_->setPosition(value);
    });
    connect(volume_, &QSlider::valueChanged, this,
            [this](int value) { audio_->setVolume(value / 100.0f); });
    connect(player_, &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
        // setRange can clamp the value and emit valueChanged, and the flag keeps that from
        // seeking.
        showingPosition_ = true;
        position_->setRange(0, static_cast<int>(duration));
        showingPosition_ = false;
        showPosition(player_->position());
    });
    connect(player_, &QMediaPlayer::positionChanged, this, &MediaPlayer::showPosition);
    // The button says what a press does: pause while playing, play otherwise.
    connect(player_, &QMediaPlayer::playbackStateChanged, this, [this](auto state) {
        const bool playing = state == QMediaPlayer::PlayingState;
        setMediaIcon(*playPause_, playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay);
        playPause_->setAccessibleName(playing ? tr("Pause") : tr("Play"));
    });
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, &MediaPlayer::showMediaStatus);
    connect(player_, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& reason) { showError(reason); });
    connect(player_, &QMediaPlayer::metaDataChanged, this, &MediaPlayer::describeMedia);
    connect(player_, &QMediaPlayer::hasVideoChanged, this, &MediaPlayer::choosePage);
}

void MediaPlayer::setSource(const QString& path, const QString& displayName) {
    // Holds the plain path. When it is empty there is no file, which togglePlaying, describeMedia,
    // choosePage and showError all test.
    url_ = path;
    // A converted file sits under a drawn temporary name; the caller knows a better one.
    untitledName_ = displayName.isEmpty() ? QFileInfo(path).fileName() : displayName;
    // Cleared so that the new file can show its own error.
    errorShown_ = false;
    audioPanel_->setStatus(QString());
    // Until the new file's tags arrive it goes by its name, not by the last file's tags.
    audioPanel_->describe(QMediaMetaData(), untitledName_);
    if (path.isEmpty()) {
        player_->stop();
        player_->setSource(QUrl());
    } else {
        player_->setSource(QUrl::fromLocalFile(path));
        player_->play();
    }
    choosePage();
}

void MediaPlayer::stop() {
    player_->stop();
}

void MediaPlayer::togglePlaying() {
    if (player_->playbackState() == QMediaPlayer::PlayingState)
        player_->pause();
    else if (!url_.isEmpty())
        player_->play();
}

QString MediaPlayer::statusText() const {
    return audioPanel_->status();
}

bool MediaPlayer::showsVideo() const {
    return display_->currentWidget() == video_;
}

void MediaPlayer::describeMedia() {
    // With no file, the panel gets empty tags and the fallback name.
    audioPanel_->describe(url_.isEmpty() ? QMediaMetaData() : player_->metaData(), untitledName_);
}

void MediaPlayer::choosePage() {
    // Video shows only for a loaded file that reported no error and has pictures; otherwise the
    // audio panel shows.
    const bool video = !url_.isEmpty() && !errorShown_ && player_->hasVideo();
    display_->setCurrentWidget(video ? static_cast<QWidget*>(video_) : audioPanel_);
}

void MediaPlayer::showPosition(qint64 positionMs) {
    // While the user holds the handle it is not moved under the pointer, but the times still
    // follow playback.
    if (!position_->isSliderDown()) {
        showingPosition_ = true;
        position_->setValue(static_cast<int>(positionMs));
        showingPosition_ = false;
    }
    times_->setText(clockText(positionMs) + QStringLiteral(" / ") + clockText(player_->duration()));
}

void MediaPlayer::showMediaStatus(QMediaPlayer::MediaStatus status) {
    // Other statuses are ignored; showError drops this when an error was already shown.
    if (status == QMediaPlayer::InvalidMedia)
        showError(player_->errorString());
}

void MediaPlayer::showError(const QString& reason) {
    // The first reason is the telling one; later ones only echo the broken pipeline.
    if (errorShown_ || url_.isEmpty())
        return;
    errorShown_ = true;
    // The backend may stay "playing" a pipeline that failed; the controls must not.
    player_->stop();
    audioPanel_->setStatus(reason.isEmpty() ? tr("Cannot play this file.")
                                            : tr("Cannot play this file: %1").arg(reason));
    choosePage();
}

} // namespace ui
