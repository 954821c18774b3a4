#pragma once
// Design units and looks: lengths in twips (1440 to the inch) become pixels by the
// logical DPI; the design fonts and colours.

#include <QColor>
#include <QFont>
#include <QRect>

class QWidget;

namespace ui {

// Twips to pixels at the primary screen's logical DPI (15 twips a pixel at 96 DPI).
int twips(int value);
QRect twipsRect(int left, int top, int width, int height);

QFont windowFont();       // Arial 9 pt bold
QFont buttonFont();       // Arial 11.25 pt bold
QFont hiddenButtonFont(); // MS Sans Serif 8.25 pt

// White background, with black text on it, for a design window or control (the theme's
// colours instead where the style would not show a caption readably on it).
void paintWhite(QWidget& widget);

// A working window as designed: the window font on white, a fixed client size, a
// minimize button and no maximize button.
void makeWorkingWindow(QWidget& window, int widthTwips, int heightTwips);

} // namespace ui
