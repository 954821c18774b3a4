#pragma once
// Pictures the program ships beside itself, drawn in code: the hand cursor and the
// Windows cursor-file encoding that carries its hotspot.

#include <QByteArray>
#include <QImage>
#include <QPoint>

namespace ui {

// Size of the hand cursor and the tip of its index finger, where it clicks.
constexpr int kHandCursorSize = 32;
constexpr QPoint kHandCursorHotspot{11, 1};

// A pointing hand: white fill, black outline, transparent around it.
QImage drawHandCursor();

// The bytes of a .cur file holding `image` (at most 256 x 256) as a 32-bit picture with
// an AND mask, and `hotspot` in its directory entry.
QByteArray encodeCursorFile(const QImage& image, QPoint hotspot);

} // namespace ui
