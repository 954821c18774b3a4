#include "ui/artwork.h"

#include <QBuffer>
#include <QDataStream>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace ui {

namespace {

QPainterPath roundedBox(qreal x, qreal y, qreal width, qreal height, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, width, height), radius, radius);
    return path;
}

// The hand's outline on a 32-pixel grid; edges sit on pixel centres so that a one-pixel
// pen gives crisp lines.
QPainterPath handOutline() {
    QPainterPath hand = roundedBox(8.5, 1.5, 6, 17, 3);   // index finger, pointing up
    hand = hand.united(roundedBox(14.5, 10.5, 4, 10, 2)); // middle finger, folded
    hand = hand.united(roundedBox(18.5, 11.5, 4, 10, 2)); // ring finger
    hand = hand.united(roundedBox(22.5, 13.5, 4, 9, 2));  // little finger
    hand = hand.united(roundedBox(8.5, 15.5, 18, 10, 3)); // palm
    hand = hand.united(roundedBox(10.5, 22.5, 14, 8, 1)); // wrist
    QTransform thumbPlacement;
    thumbPlacement.translate(10.5, 22.5);
    thumbPlacement.rotate(-145);
    hand = hand.united(thumbPlacement.map(roundedBox(-1, -2.5, 10.5, 5, 2.5))); // thumb
    return hand.simplified();
}

} // namespace

QImage drawHandCursor() {
    QImage image(kHandCursorSize, kHandCursorSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen outline(Qt::black, 1.0);
    outline.setJoinStyle(Qt::RoundJoin);
    painter.setPen(outline);
    painter.setBrush(Qt::white);
    painter.drawPath(handOutline());
    // Creases between the folded fingers.
    painter.drawLine(QPointF(14.5, 12.5), QPointF(14.5, 17.5));
    painter.drawLine(QPointF(18.5, 13.5), QPointF(18.5, 17.5));
    painter.drawLine(QPointF(22.5, 15.5), QPointF(22.5, 18.5));
    return image;
}

QByteArray encodeCursorFile(const QImage& picture, QPoint hotspot) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    const int maskStride = ((width + 31) / 32) * 4; // rows of the AND mask fill whole dwords
    const quint32 pixelBytes = quint32(width * height * 4);
    const quint32 maskBytes = quint32(maskStride * height);
    const quint32 headerBytes = 40;
    const quint32 directoryBytes = 6 + 16;

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setByteOrder(QDataStream::LittleEndian);

    // Directory: reserved, type 2 (cursor), one entry.
    out << quint16(0) << quint16(2) << quint16(1);
    // Entry: a size of 256 is written as 0; a cursor keeps its hotspot where an icon keeps
    // planes and bit count.
    out << quint8(width >= 256 ? 0 : width) << quint8(height >= 256 ? 0 : height) << quint8(0)
        << quint8(0);
    out << quint16(hotspot.x()) << quint16(hotspot.y());
    out << quint32(headerBytes + pixelBytes + maskBytes) << directoryBytes;

    // Bitmap header: the height counts the colour rows and the mask rows together.
    out << headerBytes << qint32(width) << qint32(height * 2);
    out << quint16(1) << quint16(32); // planes, bits per pixel
    out << quint32(0) << quint32(pixelBytes + maskBytes) << qint32(0) << qint32(0) << quint32(0)
        << quint32(0);

    // Colour rows, bottom row first, each pixel blue, green, red, alpha.
    for (int y = height - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            out << quint8(qBlue(row[x])) << quint8(qGreen(row[x])) << quint8(qRed(row[x]))
                << quint8(qAlpha(row[x]));
    }
    // AND mask, bottom row first: a set bit leaves the screen showing through.
    for (int y = height - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QByteArray mask(maskStride, '\0');
        for (int x = 0; x < width; ++x)
            if (qAlpha(row[x]) == 0)
                mask[x / 8] = char(mask[x / 8] | (0x80 >> (x % 8)));
        out.writeRawData(mask.constData(), int(mask.size()));
    }
    return bytes;
}

} // namespace ui
