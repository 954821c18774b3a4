#pragma once
#include <QString>

class QWidget;
class WindowPointer;

namespace ui {

// Centres the window's outer frame on its screen.
void centreWindow(QWidget& window);

// What both working windows do as they load: centre on the screen (by the outer frame
// once the window is first shown), take the title "Ondavell" and the program's icon, and
// load the hand cursor beside the program when there is one.
void setUpWorkingWindow(QWidget& window, WindowPointer& pointer, const QString& appFolder);

} // namespace ui
