#include "ui/picture_files.h"
#include "shell/owned_descriptor.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QPixmapCache>
#include <fcntl.h>
#include <sys/stat.h>

namespace ui {

QByteArray pictureFormatOf(const QByteArray& head) {
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (head.startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "gif";
    if (head.startsWith("BM"))
        return "bmp";
    if (head.startsWith(QByteArray("\0\0\1\0", 4)))
        return "ico";
    if (head.startsWith(QByteArray("\0\0\2\0", 4)))
        return "cur";
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return "webp";
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)))
        return "tiff";
    return {};
}

QImage readPictureFile(const QString& path, const QByteArray& format, QByteArray* head) {
    // A FIFO or a device put at the name never holds the window up.
    shell::OwnedDescriptor opened(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (opened.descriptor() < 0 || ::fstat(opened.descriptor(), &status) != 0 ||
        !S_ISREG(status.st_mode))
        return {};
    QFile file;
    if (!file.open(opened.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return {};
    const QByteArray first = file.peek(32);
    if (head)
        *head = first;
    QByteArray named = format;
    if (named.isEmpty())
        named = pictureFormatOf(first);
    if (named.isEmpty())
        named = QFileInfo(path).suffix().toLower().toLatin1();
    if (named.isEmpty())
        return {};
    QImageReader reader(&file, named);
    // Only the reader of that format, not every plugin in turn.
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

namespace {

// A number's bytes as QPixmap names them in its cache keys: each byte in memory order,
// its low hex digit first.
template <typename Number> QString cacheKeyDigits(Number value) {
    static const char digits[] = "0123456789abcdef";
    QString text;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    for (size_t i = 0; i < sizeof value; ++i) {
        text += QLatin1Char(digits[bytes[i] & 0xf]);
        text += QLatin1Char(digits[bytes[i] >> 4]);
    }
    return text;
}

// The key under which QPixmap::load keeps a picture file it has read, so that painting it
// again reads nothing. Should a Qt version key it otherwise, the style reads the picture
// itself, as before.
QString pixmapCacheKey(const QString& path) {
    const QFileInfo info(path);
    constexpr uint kPixmapType = 0;
    return QLatin1String("qt_pixmap") + info.absoluteFilePath() +
           cacheKeyDigits(uint(info.lastModified().toSecsSinceEpoch())) +
           cacheKeyDigits(quint64(info.size())) + cacheKeyDigits(kPixmapType);
}

} // namespace

void readStylePicturesAsPng() {
    for (const char* name : {":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"}) {
        const QString path = QLatin1String(name);
        const QString key = pixmapCacheKey(path);
        QPixmap known;
        if (QPixmapCache::find(key, &known))
            continue;
        QImageReader reader(path, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            QPixmapCache::insert(key, QPixmap::fromImage(image));
    }
}

} // namespace ui
