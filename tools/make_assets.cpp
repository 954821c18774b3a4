// Draws the pictures that the build puts into the application folder and the install:
//   make_assets splash <file.png>    the start-up picture
//   make_assets cursor <file.cur>    the hand cursor
//   make_assets cover <file.png>     the cover picture of a sample file
//   make_assets icons <folder>       <folder>/<n>x<n>/apps/ondavell.png for each theme size
//   make_assets icon <size> <file>   one icon picture

#include "ui/app_icon.h"
#include "ui/artwork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr int kSplashWidth = 480;
constexpr int kSplashHeight = 270;
// The splash window puts its check box over the lowest rows of the picture, on white.
constexpr int kSplashFadeHeight = 44;
// The fade covers rows 226 to 259 of the 270; the last 10 rows, from 260 down, are plain white.
constexpr int kSplashWhiteHeight = 10;

// Pixel sizes rather than point sizes keep the text size the same on any screen resolution, the
// offscreen one included.
QFont arial(int pixelSize, bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// A quaver pair: two note heads on stems joined by a beam, at `origin` (left head).
void drawBeamedNotes(QPainter& painter, QPointF origin, qreal scale) {
    painter.save();
    painter.translate(origin);
    painter.scale(scale, scale);
    // The pair is tilted by 12 degrees. The heads are centred at x 0 and 28, the stems rise 30
    // units on their right sides, and the beam joins the stem tops.
    painter.rotate(-12);
    painter.drawEllipse(QRectF(-6, -4, 12, 8));
    painter.drawEllipse(QRectF(22, -4, 12, 8));
    painter.drawRect(QRectF(4.5, -30, 1.8, 30));
    painter.drawRect(QRectF(32.5, -30, 1.8, 30));
    painter.drawRect(QRectF(4.5, -30, 29.8, 5));
    painter.restore();
}

// Five staff lines that swing like a sound wave across the picture.
void drawWavingStaff(QPainter& painter, qreal width, qreal middle) {
    for (int line = 0; line < 5; ++line) {
        QPainterPath path;
        // The five lines lie 9 units apart around middle, at offsets -18, -9, 0, 9 and 18.
        const qreal offset = (line - 2) * 9.0;
        // With a width of 480, x runs 0, 4, ..., 480, giving 121 points per line.
        for (int x = 0; x <= width; x += 4) {
            const qreal phase = x / width * 2.4 * std::numbers::pi;
            // The phase covers 2.4 pi across the width, and the swing grows from 14 * 0.6 = 8.4 at
            // the left to 14 * 1.1 = 15.4 at the right.
            const qreal y = middle + offset + 14.0 * std::sin(phase) * (0.6 + x / width * 0.5);
            if (x == 0)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        painter.drawPath(path);
    }
}

QImage drawSplash() {
    QImage image(kSplashWidth, kSplashHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient sky(0, 0, kSplashWidth, kSplashHeight);
    sky.setColorAt(0, QColor(0x17, 0x2f, 0x6e));
    sky.setColorAt(0.55, QColor(0x24, 0x6b, 0xb8));
    sky.setColorAt(1, QColor(0x3c, 0xa8, 0xc8));
    painter.fillRect(image.rect(), sky);

    // Rings spreading from the right, like sound leaving a speaker.
    painter.setBrush(Qt::NoBrush);
    for (int ring = 1; ring <= 6; ++ring) {
        // Radii run 40 to 240 around (440, 70), with alpha falling from 35 on the first ring to 10
        // on the sixth.
        painter.setPen(QPen(QColor(255, 255, 255, 40 - ring * 5), 2));
        const qreal radius = 40.0 * ring;
        painter.drawEllipse(QPointF(kSplashWidth - 40, 70), radius, radius);
    }

    painter.setPen(QPen(QColor(255, 255, 255, 90), 1.2));
    drawWavingStaff(painter, kSplashWidth, 178);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 220));
    drawBeamedNotes(painter, QPointF(300, 186), 1.0);
    drawBeamedNotes(painter, QPointF(392, 166), 0.8);

    constexpr qreal iconSize = 72;
    painter.drawImage(QPointF(34, 40), ui::drawApplicationIcon(int(iconSize)));
    // A faint rim keeps the blue icon apart from the blue sky.
    painter.setPen(QPen(QColor(255, 255, 255, 80), 1.5));
    painter.setBrush(Qt::NoBrush);
    // The rim is inset 4% of the icon on each side (2.88 px), is 92% wide and has corners of 14.4
    // px.
    painter.drawRoundedRect(
        QRectF(34 + iconSize * 0.04, 40 + iconSize * 0.04, iconSize * 0.92, iconSize * 0.92),
        iconSize * 0.2, iconSize * 0.2);
    painter.setPen(Qt::white);
    painter.setFont(arial(54, true));
    painter.drawText(QPointF(120, 96), QStringLiteral("Ondavell"));
    painter.setPen(QColor(255, 255, 255, 210));
    painter.setFont(arial(17, false));
    painter.drawText(QPointF(123, 124), QStringLiteral("FLAC to MP3, simply."));

    // Fade into the window's white band, where the check box sits.
    QLinearGradient fade(0, kSplashHeight - kSplashFadeHeight, 0,
                         kSplashHeight - kSplashWhiteHeight);
    fade.setColorAt(0, QColor(255, 255, 255, 0));
    fade.setColorAt(1, Qt::white);
    painter.fillRect(QRectF(0, kSplashHeight - kSplashFadeHeight, kSplashWidth,
                            kSplashFadeHeight - kSplashWhiteHeight),
                     fade);
    painter.fillRect(
        QRectF(0, kSplashHeight - kSplashWhiteHeight, kSplashWidth, kSplashWhiteHeight), Qt::white);
    return image;
}

QImage drawCover() {
    constexpr int size = 300;
    QImage image(size, size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient warm(0, 0, size, size);
    warm.setColorAt(0, QColor(0xf2, 0x8c, 0x38));
    warm.setColorAt(1, QColor(0xb8, 0x2e, 0x6e));
    painter.fillRect(image.rect(), warm);
    // A record seen from above.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1a, 0x12, 0x20));
    // Record, grooves, label and hole share the centre (150, 132); the grooves have radii from 88
    // down to 40 in steps of 8.
    painter.drawEllipse(QPointF(150, 132), 96, 96);
    painter.setBrush(Qt::NoBrush);
    for (int groove = 0; groove < 7; ++groove) {
        painter.setPen(QPen(QColor(255, 255, 255, 26), 1));
        painter.drawEllipse(QPointF(150, 132), 88.0 - groove * 8, 88.0 - groove * 8);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf2, 0xc1, 0x4e));
    painter.drawEllipse(QPointF(150, 132), 30, 30);
    painter.setBrush(QColor(0x1a, 0x12, 0x20));
    painter.drawEllipse(QPointF(150, 132), 4, 4);
    painter.setPen(Qt::white);
    painter.setFont(arial(30, true));
    // The two lines of text sit in bands below the record, at 236 to 272 and 268 to 290.
    painter.drawText(QRectF(0, 236, size, 36), Qt::AlignCenter, QStringLiteral("Ondavell"));
    painter.setFont(arial(15, false));
    painter.drawText(QRectF(0, 268, size, 22), Qt::AlignCenter, QStringLiteral("Sample Sounds"));
    return image;
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    // The parent folder is created first; if that fails, the open below fails and false is
    // returned.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any old file in place.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool writePicture(const QString& path, const QImage& image) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // PNG is forced whatever suffix the path has.
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

bool writeThemeIcons(const QString& folder) {
    // The first size that fails stops the loop; icons already written stay on disk.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString path = QStringLiteral("%1/%2x%2/apps/ondavell.png").arg(folder).arg(size);
        if (!writePicture(path, ui::drawApplicationIcon(size)))
            return false;
    }
    return true;
}

int usage() {
    std::fputs("usage: make_assets splash|cursor|cover <file> | icons <folder> | "
               "icon <size> <file>\n",
               stderr);
    // Exit status 2 means wrong arguments, 1 a failed write and 0 success.
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    // Drawing text needs a GUI application, but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // mid(1) drops the program name, leaving the kind and its operands.
    const QStringList args = QCoreApplication::arguments().mid(1);
    // Every kind needs at least a kind and a target, so fewer than two arguments go to usage.
    if (args.size() < 2)
        return usage();
    const QString& kind = args[0];
    bool written = false;
    if (kind == QLatin1String("splash") && args.size() == 2)
        written = writePicture(args[1], drawSplash());
    else if (kind == QLatin1String("cover") && args.size() == 2)
        written = writePicture(args[1], drawCover());
    else if (kind == QLatin1String("cursor") && args.size() == 2)
        written =
            writeBytes(args[1], ui::encodeCursorFile(ui::drawHandCursor(), ui::kHandCursorHotspot));
    else if (kind == QLatin1String("icons") && args.size() == 2)
        written = writeThemeIcons(args[1]);
    else if (kind == QLatin1String("icon") && args.size() == 3)
        written = writePicture(args[2], ui::drawApplicationIcon(args[1].toInt()));
    else
        return usage();
    if (!written) {
        // For every kind the last argument is the file or folder written, so it names what failed.
        std::fprintf(stderr, "make_assets: could not write %s\n", qPrintable(args.last()));
        return 1;
    }
    return 0;
}
