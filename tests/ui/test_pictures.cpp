/*
 * Builds test pictures with QPainter. It makes a one-colour picture with centred white text in the
 * format the path's suffix selects, and a 32 x 32 hand outline. It also writes a cursor file
 * assembled byte by byte. writeCursorFile converts any image to ARGB32 and builds the bitmap part:
 * a 40-byte header, colour rows and a 1-bit mask. It then puts a six-byte file header and one
 * sixteen-byte entry in front. The put16 and put32 helpers write little-endian values for both
 * parts.
 */
#include "test_pictures.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

namespace testpics {

bool writePicture(const QString& path, int width, int height, QColor colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Ondavell"));
    painter.end();
    return picture.save(path);
}

QImage handImage() {
    QImage hand(32, 32, QImage::Format_ARGB32);
    hand.fill(Qt::transparent);
    QPainter painter(&hand);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(9, 1, 5, 16), 2, 2);   // the pointing finger
    outline.addRoundedRect(QRectF(6, 12, 18, 14), 4, 4); // the palm with folded fingers
    // simplified() merges the overlapping finger and palm into one outline, so the finger's lower
    // edge inside the palm is not stroked.
    painter.drawPath(outline.simplified());
    // Two short lines at x 14 and 18, from y 13 to 18, mark the folded fingers on the palm.
    for (int knuckle : {14, 18})
        painter.drawLine(knuckle, 13, knuckle, 18);
    return hand;
}

namespace {
void put16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}
void put32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}
} // namespace

bool writeCursorFile(const QString& path, const QImage& image, QPoint hotspot) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int w = argb.width();
    const int h = argb.height();
    // Each mask row holds one bit per pixel, padded to a multiple of four bytes: width 32 gives
    // (32 + 31) / 32 * 4 = 4 bytes, width 33 gives 8.
    const int maskStride = ((w + 31) / 32) * 4;
    QByteArray dib;
    // BITMAPINFOHEADER: the height counts the colour rows and the mask rows.
    put32(dib, 40);
    put32(dib, quint32(w));
    put32(dib, quint32(2 * h));
    put16(dib, 1);
    put16(dib, 32);
    // Compression 0 means plain rows; the size field below is colour plus mask, e.g. 32 x 32 gives
    // 4096 + 4 * 32 = 4224 bytes.
    put32(dib, 0);
    put32(dib, quint32(w * h * 4 + maskStride * h));
    // The four remaining header fields are written as zero.
    for (int i = 0; i < 4; ++i)
        put32(dib, 0);
    for (int y = h - 1; y >= 0; --y) // rows bottom-up, BGRA
        for (int x = 0; x < w; ++x)
            put32(dib, argb.pixel(x, y));
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < w; ++x)
            if (qAlpha(argb.pixel(x, y)) == 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        dib.append(row);
    }
    QByteArray file;
    // Reserved word, type 2 and an image count of 1 form the six-byte file header.
    put16(file, 0);
    put16(file, 2); // cursor
    put16(file, 1);
    // Width and height are kept modulo 256, so 256 is written as 0 and larger sizes wrap.
    file.append(char(w % 256));
    file.append(char(h % 256));
    file.append('\0');
    file.append('\0');
    // The hotspot goes in the two fields that an icon entry uses for planes and bit count.
    put16(file, quint16(hotspot.x()));
    put16(file, quint16(hotspot.y()));
    put32(file, quint32(dib.size()));
    // The bitmap starts at offset 22: the 6-byte header plus the one 16-byte entry.
    put32(file, 22);
    file.append(dib);
    QFile out(path);
    // True only when the file opened and every byte of the buffer was written.
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

} // namespace testpics
