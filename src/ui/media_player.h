#pragma once
// The preview player: plays a file once as soon as it is given one, with its own
// controls (play/pause, stop, position with times, volume), and shows a file it
// cannot play inside its own area, never in a dialog. An empty URL lets go of the file.
// A file without pictures shows its cover and tags instead of an empty video area.

#include "ui/preview_player.h"

#include <QMediaPlayer>

class QAudioOutput;
class QLabel;
class QSlider;
class QStackedWidget;
class QToolButton;
class QVideoWidget;

namespace ui {

class AudioPanel;

class MediaPlayer : public PreviewPlayer {
    Q_OBJECT
  public:
    // What plays, made apart from the controls so that the pieces can be made in
    // separate passes of the event loop: the player, then its sound output.
    struct Backend {
        QMediaPlayer* player = nullptr;
        QAudioOutput* audio = nullptr;
        void makePlayer();
        void makeAudio();
    };

    explicit MediaPlayer(QWidget* parent);
    // Takes over a backend made before, and makes what it lacks.
    MediaPlayer(QWidget* parent, Backend backend);

    // Opens the file and starts playing it; "" stops and releases the current file.
    // A file without a title tag goes by `displayName`, else by its own file name.
    void setSource(const QString& path, const QString& displayName = QString()) override;
    QString source() const override { return url_; }
    void stop() override;

    QMediaPlayer* player() const { return player_; }
    QAudioOutput* audioOutput() const { return audio_; }
    // What the player's own display says about the file: empty, or why it cannot play.
    QString statusText() const override;
    // True while the display shows the file's pictures rather than its cover and tags.
    bool showsVideo() const;

  private:
    void buildControls();
    void wireControls();
    void togglePlaying();
    void showPosition(qint64 positionMs);
    void showMediaStatus(QMediaPlayer::MediaStatus status);
    void showError(const QString& reason);
    void describeMedia();
    void choosePage();

    QString url_;
    QString untitledName_;
    bool errorShown_ = false;
    bool showingPosition_ = false;
    QMediaPlayer* player_;
    QAudioOutput* audio_;
    QStackedWidget* display_ = nullptr;
    QVideoWidget* video_ = nullptr;
    AudioPanel* audioPanel_ = nullptr;
    QToolButton* playPause_ = nullptr;
    QToolButton* stop_ = nullptr;
    QSlider* position_ = nullptr;
    QLabel* times_ = nullptr;
    QSlider* volume_ = nullptr;
};

} // namespace ui
