/*
 * Turns design lengths in twips into pixels and applies the design's fonts, white ground and
 * fixed-size frame to widgets. makeWorkingWindow combines windowFont, paintWhite and twips to set
 * up a window.
 */
#include "ui/design.h"
#include "ui/picture_files.h"
#include "ui/readable_colours.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace ui {

int twips(int value) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    // Rounded to the nearest pixel: 1440 twips at 96 DPI give 96 pixels, and 100 twips give 6.67,
    // so 7.
    return static_cast<int>(std::lround(value * dpi / 1440.0));
}

QRect twipsRect(int left, int top, int width, int height) {
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

QFont windowFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.0);
    font.setBold(true);
    return font;
}

QFont buttonFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(11.25);
    font.setBold(true);
    return font;
}

QFont hiddenButtonFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    return font;
}

void paintWhite(QWidget& widget) {
    // A dark theme's light text must not land on the forced white.
    paintDarkOnWhiteWhereShown(widget, QPalette::Window, QPalette::WindowText);
    // Without this fill the widget shows its parent through it rather than its own Window colour.
    widget.setAutoFillBackground(true);
}

void makeWorkingWindow(QWidget& window, int widthTwips, int heightTwips) {
    readStylePicturesAsPng();
    window.setFont(windowFont());
    paintWhite(window);
    // CustomizeWindowHint keeps only the listed decorations, which is what leaves out the maximize
    // button.
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint);
    window.setFixedSize(twips(widthTwips), twips(heightTwips));
}

} // namespace ui
