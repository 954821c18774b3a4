#include "convert/cover_art.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <algorithm>

namespace convert {

namespace {

// A larger file is no album art; it is never read into memory.
constexpr qint64 kLargestArt = 64 * 1024 * 1024;

const QStringList kArtNames = {QStringLiteral("cover"), QStringLiteral("folder"),
                               QStringLiteral("front"), QStringLiteral("albumart")};

} // namespace

QStringList folderArtFiles(const QString& folder) {
    static const QRegularExpression artName(
        QStringLiteral("^(cover|folder|front|albumart)\\.(jpe?g|png)$"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isFile() && entry.size() <= kLargestArt &&
            artName.match(entry.fileName()).hasMatch())
            found << entry.fileName();
    }
    const auto rank = [](const QString& name) {
        return kArtNames.indexOf(name.section(QLatin1Char('.'), 0, 0).toLower());
    };
    std::stable_sort(found.begin(), found.end(),
                     [&](const QString& a, const QString& b) { return rank(a) < rank(b); });
    for (QString& name : found)
        name.prepend(folder + QLatin1Char('/'));
    return found;
}

QString Picture::extension() const {
    return format == "jpeg" ? QStringLiteral("jpg") : QString::fromLatin1(format);
}

Picture fittedPicture(const QByteArray& bytes, int largest) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    Picture picture{bytes, reader.format()};
    const QSize size = reader.size();
    if (picture.format.isEmpty() || largest <= 0 ||
        (size.isValid() && size.width() <= largest && size.height() <= largest))
        return picture;
    const QImage image = reader.read();
    if (image.isNull() || (image.width() <= largest && image.height() <= largest))
        return picture;
    const QImage scaled =
        image.scaled(largest, largest, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture.format = picture.format == "jpeg" ? QByteArray("jpeg") : QByteArray("png");
    QBuffer out(&picture.bytes);
    picture.bytes.clear();
    out.open(QIODevice::WriteOnly);
    if (!scaled.save(&out, picture.format.constData(), picture.format == "jpeg" ? 90 : -1))
        return Picture{bytes, reader.format()};
    return picture;
}

} // namespace convert
