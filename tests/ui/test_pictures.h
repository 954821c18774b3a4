#pragma once
// Pictures and cursor files for the window tests.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>

namespace testpics {

// Saves a w x h picture in one colour; the format follows the file's extension.
bool writePicture(const QString& path, int width, int height, QColor colour = Qt::darkCyan);

// A 32 x 32 pointing hand, black outline on white, transparent around it.
QImage handImage();

// Writes a Windows cursor file: one 32-bit image with its AND mask and the hotspot.
bool writeCursorFile(const QString& path, const QImage& image, QPoint hotspot);

} // namespace testpics
