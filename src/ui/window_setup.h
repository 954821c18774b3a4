#pragma once
#include <QSize>
#include <QString>

class QWidget;
class WindowPointer;

namespace ui {

// The largest client size with which the window and its frame fit the free area of its
// screen (without panels and docks).
QSize roomOnScreen(const QWidget& window);

// A fixed-size window that does not fit the free area of its screen with its frame (large
// scaling on a small screen) becomes as large as fits and shows its controls, unchanged in
// size, in a scroll area. A window that fits is left as it is.
void fitToScreen(QWidget& window);

// Centres the window's outer frame on its screen, keeping its title bar on the free area.
void centreWindow(QWidget& window);

// What both working windows do as they load: centre on the screen (by the outer frame
// once the window is first shown), take the title "Ondavell" and the program's icon, and
// load the hand cursor beside the program when there is one.
void setUpWorkingWindow(QWidget& window, WindowPointer& pointer, const QString& appFolder);

} // namespace ui
