#pragma once
// Album art: the picture files that lie beside the FLAC files of an album, and pictures
// made to fit a size.

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

namespace convert {

// The art files of a folder: cover, folder, front or albumart, in any case, ending in
// .jpg, .jpeg or .png; by that order of names, then by name. Only regular files of at
// most 64 MB count.
QStringList folderArtFiles(const QString& folder);
// The art of the album a folder holds: its own art files, or for a disc folder without
// any ("Album/CD1", "Album/Disc 2") those of the album folder above it.
QStringList albumArtFiles(const QString& folder);

struct Picture {
    struct Header {
        QByteArray format;
        QSize size;
    };
    QByteArray bytes;
    QByteArray format; // "jpeg", "png", ...; "" when no picture could be read
    // What a file of this picture is named with: "jpg", "png", ...
    QString extension() const;
};

// `bytes` as a picture no wider or taller than `largest` pixels: a larger one scaled
// down to fit, keeping its aspect (a JPEG stays a JPEG, anything else becomes a PNG), a
// smaller one byte for byte. `largest` 0 keeps every picture as it is. Scaling, and
// reading a picture that is neither JPEG nor PNG, use the module `ondavell-pictures` of
// `appFolder`; without it such a picture is kept as it is.
Picture fittedPicture(const QByteArray& bytes, int largest, const QString& appFolder);

} // namespace convert
