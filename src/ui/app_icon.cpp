/*
 * Draws the program's icon with QPainter at any size and gathers several sizes into one QIcon.
 * Every shape is placed as a fraction of the side, so each size shows the same picture scaled, and
 * applicationIcon builds its set once and returns copies after.
 */
#include "ui/app_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

QImage drawApplicationIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Coordinates are fractions of s: at size 100 the rounded face spans 4 to 96 pixels with
    // corners of radius 20.
    const qreal s = size;
    QLinearGradient face(0, 0, 0, s);
    face.setColorAt(0, QColor(0x2b, 0x7a, 0xd8));
    face.setColorAt(1, QColor(0x14, 0x3f, 0x8c));
    painter.setBrush(face);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), s * 0.2, s * 0.2);
    // A quaver: two note heads joined by a beam.
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(s * 0.20, s * 0.60, s * 0.22, s * 0.17));
    painter.drawEllipse(QRectF(s * 0.56, s * 0.52, s * 0.22, s * 0.17));
    painter.drawRect(QRectF(s * 0.36, s * 0.22, s * 0.06, s * 0.46));
    painter.drawRect(QRectF(s * 0.72, s * 0.14, s * 0.06, s * 0.46));
    QPainterPath beam;
    beam.moveTo(s * 0.36, s * 0.22);
    beam.lineTo(s * 0.78, s * 0.14);
    beam.lineTo(s * 0.78, s * 0.24);
    beam.lineTo(s * 0.36, s * 0.32);
    beam.closeSubpath();
    painter.drawPath(beam);
    return image;
}

QIcon applicationIcon() {
    // Built on the first call only, from pictures drawn at 16 to 256 pixels, so Qt can pick one
    // near the size it needs.
    static const QIcon icon = [] {
        QIcon made;
        for (int size : {16, 32, 48, 64, 128, 256})
            made.addPixmap(QPixmap::fromImage(drawApplicationIcon(size)));
        return made;
    }();
    return icon;
}

} // namespace ui
