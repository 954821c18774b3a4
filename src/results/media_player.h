#pragma once
// The preview player: plays a file once as soon as it is given one, with its own
// controls (play/pause, stop, position with times, volume), and shows a file it
// cannot play inside its own area. An empty URL lets go of the file.

#include <QWidget>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QSlider;
class QToolButton;
class QVideoWidget;

namespace results {

class MediaPlayer : public QWidget {
    Q_OBJECT
public:
    explicit MediaPlayer(QWidget* parent);

    void setURL(const QString& path);
    QString URL() const { return url_; }
    void stop();

    QMediaPlayer* player() const { return player_; }
    QAudioOutput* audioOutput() const { return audio_; }
    QString statusText() const;

private:
    void showPosition(qint64 positionMs);
    void showError();

    QString url_;
    QMediaPlayer* player_;
    QAudioOutput* audio_;
    QVideoWidget* video_;
    QLabel* status_;
    QToolButton* playPause_;
    QToolButton* stop_;
    QSlider* position_;
    QLabel* times_;
    QSlider* volume_;
};

} // namespace results
