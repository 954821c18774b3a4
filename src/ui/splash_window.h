#pragma once
// The borderless splash window shown for a short pause during start-up.

#include "shell/app_context.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QWidget>

class SplashWindow : public QWidget {
    Q_OBJECT
  public:
    explicit SplashWindow(shell::AppContext& context);

    // Shows the first picture of the Splash folder for the pause, then hides.
    // Returns at once when switched off or without a picture.
    void showForPause();
    // Processes window events until `seconds` have passed on the monotonic clock.
    void pause(double seconds);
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
    void layOut(const QPixmap& picture);

    shell::AppContext& context_;
};

// "ShowAgain" taken as a number; a text that is not a number counts as 0.
double showAgainNumber(const QString& stored);
