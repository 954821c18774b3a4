/*
 * Finds the album art that lies beside a folder's files, reads a picture file whole under a size
 * limit, and makes a picture fit a largest side. folderArtFiles lists and orders the art names of
 * one folder, and albumArtFiles falls back to the parent folder when a disc folder has none.
 * fittedPicture reads the format and size from the JPEG or PNG header itself. It loads the
 * ondavell-pictures module only when a picture is too large, has no declared size, or must be
 * checked.
 */
#include "convert/cover_art.h"
#include "convert/flac_metadata.h"
#include "shell/folder_listing.h"
#include "shell/handed_files.h"

#include <QDir>
#include <QLibrary>
#include <QRegularExpression>
#include <algorithm>

namespace convert {

namespace {

// A larger file is no album art; it is never read into memory.
constexpr qint64 kLargestArt = 64 * 1024 * 1024;

// The index in this list is an art name's rank, so its order is the order of preference; it must
// name the same words as the pattern in folderArtFiles.
const QStringList kArtNames = {QStringLiteral("cover"), QStringLiteral("folder"),
                               QStringLiteral("front"), QStringLiteral("albumart")};

} // namespace

QStringList folderArtFiles(const QString& folder, QStringList* othersLinks) {
    static const QRegularExpression artName(
        QStringLiteral("^(cover|folder|front|albumart)\\.(jpe?g|png)$"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    // Regular files, and links to them of the user's own: a neighbour's link is no art.
    if (const auto entries = shell::readFolder(folder))
        for (const shell::FolderEntry& entry : *entries) {
            if (!artName.match(entry.name).hasMatch())
                continue;
            if (entry.kind == shell::EntryKind::RegularFile)
                found << entry.name;
            else if (othersLinks && entry.othersLinkTo == shell::EntryKind::RegularFile)
                *othersLinks << folder + QLatin1Char('/') + entry.name;
        }
    // Sorting by name first and then stably by rank keeps name order among equal ranks:
    // "front.png", "cover.png", "Cover.jpg" become "Cover.jpg", "cover.png", "front.png".
    std::sort(found.begin(), found.end());
    const auto rank = [](const QString& name) {
        return kArtNames.indexOf(name.section(QLatin1Char('.'), 0, 0).toLower());
    };
    std::stable_sort(found.begin(), found.end(),
                     [&](const QString& a, const QString& b) { return rank(a) < rank(b); });
    for (QString& name : found)
        name.prepend(folder + QLatin1Char('/'));
    return found;
}

QStringList albumArtFiles(const QString& folder, QStringList* othersLinks) {
    static const QRegularExpression discFolder(QStringLiteral("^(cd|dis[ck])[ _.-]*\\d+(\\D.*)?$"),
                                               QRegularExpression::CaseInsensitiveOption);
    QStringList found = folderArtFiles(folder, othersLinks);
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    // A slash at index 0 means the folder sits directly under the root, so there is no parent to
    // look in. The pattern takes "CD1", "Disc 2" and "disk_3 bonus".
    if (found.isEmpty() && slash > 0 && discFolder.match(folder.mid(slash + 1)).hasMatch())
        found = folderArtFiles(folder.left(slash), othersLinks);
    return found;
}

PictureFile readPictureFile(const QString& path) {
    PictureFile picture;
    const shell::HandedFile handed = shell::openHandedFile(path);
    // A negative descriptor means the file was not opened; whyNot carries the reason into the
    // picture's problem.
    if (handed.file.descriptor() < 0) {
        picture.problem = handed.whyNot;
        return picture;
    }
    // The size comes from the opened file's status, so an oversized file is refused before any
    // byte is read.
    if (handed.status.st_size > kLargestArt) {
        picture.problem = QStringLiteral("larger than 64 MB");
        return picture;
    }
    picture.bytes = readFileBytes(handed.file.descriptor(), 0, handed.status.st_size);
    picture.mode = handed.status.st_mode;
    // A short read leaves no bytes at all, so a partial picture is never embedded.
    if (picture.bytes.size() != handed.status.st_size) {
        picture.problem = QStringLiteral("could not be read whole");
        picture.bytes.clear();
    }
    return picture;
}

QString Picture::extension() const {
    return format == "jpeg" ? QStringLiteral("jpg") : QString::fromLatin1(format);
}

namespace {

// Reads `width` bytes at `at` as one unsigned big-endian number; 00 00 01 F4 gives 500. The caller
// must check that the bytes are there.
quint32 bigEndian(const QByteArray& bytes, qsizetype at, int width) {
    quint32 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// The format and size a JPEG or PNG picture declares in its header, as the image library
// reads them; an invalid size when the header does not say.
Picture::Header headerOf(const QByteArray& bytes) {
    // After the 8-byte signature come the first chunk's length (bytes 8 to 11) and its type (12 to
    // 15); IHDR then holds the width at 16 and the height at 20, which is why 24 bytes are needed.
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        if (bytes.size() >= 24 && bytes.mid(12, 4) == "IHDR")
            return {"png", QSize(int(bigEndian(bytes, 16, 4)), int(bigEndian(bytes, 20, 4)))};
        return {"png", {}};
    }
    if (!bytes.startsWith("\xff\xd8"))
        return {};
    // The markers up to the frame header: each but the stand-alone ones has a length.
    qsizetype at = 2;
    while (at + 4 <= bytes.size()) {
        if (quint8(bytes.at(at)) != 0xff)
            break;
        const quint8 marker = quint8(bytes.at(at + 1));
        // Fill bytes (0xff) advance by one; TEM and RST0 to RST7 have no length and advance by
        // two.
        if (marker == 0xff || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            at += marker == 0xff ? 1 : 2;
            continue;
        }
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        // In a start-of-frame segment the length is at at+2, the precision at at+4, the height at
        // at+5 and the width at at+7, so nine bytes from `at` must be present.
        if (frame && at + 9 <= bytes.size())
            return {"jpeg",
                    QSize(int(bigEndian(bytes, at + 7, 2)), int(bigEndian(bytes, at + 5, 2)))};
        // Reaching the end of the image or the start of the scan first means the header declares
        // no size.
        if (frame || marker == 0xd9 || marker == 0xda)
            break;
        at += 2 + bigEndian(bytes, at + 2, 2);
    }
    return {"jpeg", {}};
}

} // namespace

Picture fittedPicture(const QByteArray& bytes, int largest, const QString& appFolder,
                      bool checked) {
    // Most pictures are JPEG or PNG and need no scaling: their header tells, and the image
    // library is not loaded for them unless they must be checked.
    if (bytes.isEmpty())
        return {};
    const Picture::Header header = headerOf(bytes);
    if (header.format.isEmpty())
        return {{}, {}, QStringLiteral("not a JPEG or PNG picture")};
    // A header without a size never fits, so that picture goes to the module to be measured.
    const bool fits = largest <= 0 || (header.size.isValid() && header.size.width() <= largest &&
                                       header.size.height() <= largest);
    if (fits && !checked)
        return {bytes, header.format, {}};
    using FitPicture = void (*)(const QByteArray*, const QByteArray*, int, QByteArray*, QString*);
    const auto fit = reinterpret_cast<FitPicture>(QLibrary::resolve(
        appFolder + QStringLiteral("/ondavell-pictures"), "ondavell_fit_picture"));
    if (!fit)
        return {bytes, header.format, {}};
    Picture picture{{}, header.format, {}};
    fit(&bytes, &header.format, largest, &picture.bytes, &picture.problem);
    if (!picture.problem.isEmpty())
        return {{}, {}, picture.problem};
    // Empty output with no problem means the module kept the picture as it was.
    if (picture.bytes.isEmpty())
        picture.bytes = bytes;
    return picture;
}

} // namespace convert
