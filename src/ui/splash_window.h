#pragma once
// The borderless splash window shown for a short pause during start-up.

#include "shell/app_context.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <functional>

class SplashWindow : public QWidget {
    Q_OBJECT
  public:
    explicit SplashWindow(shell::AppContext& context);

    // Shows the first picture of the Splash folder for the pause, then hides and runs
    // `done`. Runs `done` at once when switched off or without a picture.
    void showForPause(std::function<void()> done);
    // Runs `done` from the event loop once `seconds` have passed on the monotonic clock
    // (or the program ends); the windows go on meanwhile.
    void pause(double seconds, std::function<void()> done);
    void hideNextTimeClicked();

    QLabel* pictureLabel;
    QCheckBox* hideNextTime;
    QFrame* leftLine;
    QFrame* topLine;
    QFrame* rightLine;
    QFrame* bottomLine;

  private:
    bool switchedOff();
    QString firstPicturePath() const;
    QImage fittingPicture(const QImage& image) const;
    void layOut(const QPixmap& picture);
    void pausePassed();

    shell::AppContext& context_;
    QTimer pausePoll_;
    qint64 pauseWanted_ = 0;
    qint64 pauseElapsed_ = 0;
    qint64 pauseLastRead_ = 0;
    std::function<void()> pauseDone_;
};

// "ShowAgain" taken as a number; a text that is not a number counts as 0.
double showAgainNumber(const QString& stored);
