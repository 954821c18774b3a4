#pragma once
// The borderless splash window shown for a short pause during start-up.

#include "shell/app_context.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QWidget>

class Splash : public QWidget {
    Q_OBJECT
  public:
    explicit Splash(shell::AppContext& context);

    // Shows the first picture of the Splash folder for the pause, then hides.
    // Returns at once when switched off or without a picture.
    void SplashShow();
    // Processes window events until `seconds` have passed on the monotonic clock.
    void Pause(double seconds);
    void Check1_Click();

    QLabel* Image1;
    QCheckBox* Check1;
    QFrame* Line1;
    QFrame* Line2;
    QFrame* Line3;
    QFrame* Line4;

  private:
    bool switchedOff();
    QString firstPicturePath() const;
    void layOut(const QPixmap& picture);

    shell::AppContext& context_;
};

// "ShowAgain" taken as a number; a text that is not a number counts as 0.
double showAgainNumber(const QString& stored);
