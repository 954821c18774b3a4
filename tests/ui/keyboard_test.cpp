// Keyboard use of the working windows: the stops Tab visits, in order, and pressing a
// focused button from the keyboard.
#include "support/fake_platform.h"
#include "support/test_env.h"
#include "ui/main_window.h"
#include "ui/media_player.h"
#include "ui/results_window.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The designed name of a focused control; the player's own controls all count as "player".
QString roleOf(const QWidget* widget, const QWidget* player) {
    if (!widget)
        return QStringLiteral("(none)");
    if (player && player->isAncestorOf(widget))
        return QStringLiteral("player");
    return widget->objectName();
}

bool showActive(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window) &&
           testenv::waitUntil([] { return QApplication::focusWidget() != nullptr; });
}

// A key pressed and released where the keyboard focus is, as the user types it.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// Presses Tab (or Shift+Tab) from the current focus until it comes round again, and gives
// the role of every stop on the way, starting with the first one.
QStringList tabStops(const QWidget* player, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QStringList roles;
    const QWidget* start = QApplication::focusWidget();
    roles << roleOf(start, player);
    for (int presses = 0; presses < 30; ++presses) {
        press(Qt::Key_Tab, modifiers);
        if (QApplication::focusWidget() == start)
            return roles;
        roles << roleOf(QApplication::focusWidget(), player);
    }
    roles << QStringLiteral("(no way round)");
    return roles;
}

// Whether the widgets come in this order along the window's focus chain.
bool chainedInOrder(const QList<QWidget*>& widgets) {
    QWidget* window = widgets.first()->window();
    QList<QWidget*> chain;
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain())
        chain << w;
    for (qsizetype i = 1; i < widgets.size(); ++i) {
        if (chain.indexOf(widgets[i - 1]) >= chain.indexOf(widgets[i]))
            return false;
    }
    return true;
}

QStringList collapsed(QStringList roles) {
    roles.erase(std::unique(roles.begin(), roles.end()), roles.end());
    return roles;
}

} // namespace

TEST(TabOrder, MainWindowVisitsEveryControlButTheFrameAndTheProgressBar) {
    fakes::TestApp app;
    MainWindow window(app.context);
    window.load();
    ASSERT_TRUE(showActive(window));
    EXPECT_EQ(QApplication::focusWidget(), window.focusHolder);

    const QStringList forward = {"focusHolder",     "sourceList",  "bitrateBox",  "addFilesButton",
                                 "addFolderButton", "startButton", "clearButton", "samplesButton"};
    EXPECT_EQ(tabStops(nullptr), forward);
    QStringList backward = forward.mid(1);
    std::reverse(backward.begin(), backward.end());
    backward.prepend(forward.first());
    EXPECT_EQ(tabStops(nullptr, Qt::ShiftModifier), backward);

    // The frame and the bar keep their places in the order without taking the focus.
    EXPECT_TRUE(chainedInOrder(
        {window.sourceList, window.progressBar, window.bitrateFrame, window.bitrateBox}));
    for (QWidget* display : QList<QWidget*>{window.progressBar, window.bitrateFrame}) {
        EXPECT_EQ(display->focusPolicy(), Qt::NoFocus) << display->objectName().toStdString();
        QTest::mouseClick(display, Qt::LeftButton, {}, QPoint(4, display->height() - 4));
        EXPECT_NE(QApplication::focusWidget(), display);
    }
}

TEST(TabOrder, ResultsWindowReachesThePlayerRightAfterBack) {
    fakes::TestApp app;
    QWidget mainWindow;
    ResultsWindow window(app.context, mainWindow);
    window.load();
    ASSERT_TRUE(showActive(window));
    EXPECT_EQ(QApplication::focusWidget(), window.saveButton);

    const QStringList stops = tabStops(window.player);
    EXPECT_EQ(collapsed(stops), (QStringList{"saveButton", "backButton", "player", "resultsList",
                                             "outputFolderEdit", "browseButton"}));
    EXPECT_GE(stops.count(QStringLiteral("player")), 2) << "play/pause, stop, sliders";
    EXPECT_EQ(window.outputFrame->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(chainedInOrder({window.resultsList, window.outputFrame, window.outputFolderEdit}));
}

TEST(ButtonKeys, EnterAndReturnPressAFocusedButtonOncePerPress) {
    fakes::TestApp app;
    QWidget mainWindow;
    ResultsWindow window(app.context, mainWindow);
    ASSERT_TRUE(showActive(window));
    ui::PushButton* button = window.browseButton;
    QObject::disconnect(button, nullptr, &window, nullptr); // no folder picker here
    button->setFocus();
    QSignalSpy clicks(button, &QPushButton::clicked);

    press(Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 1);
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(clicks.count(), 2);
    press(Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 3);
    // A held key presses once.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(button, &repeat);
    EXPECT_EQ(clicks.count(), 3);
    // Other keys still do what they did.
    press(Qt::Key_A);
    EXPECT_EQ(clicks.count(), 3);
}
