#pragma once
// Album art: the picture files that lie beside the FLAC files of an album, and pictures
// made to fit a size.

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace convert {

// The art files of a folder: cover, folder, front or albumart, in any case, ending in
// .jpg, .jpeg or .png; by that order of names, then by name. Only regular files count,
// and links to them of the user's own; `othersLinks`, when given, gets the art names that
// are links of another user's, which are passed over.
QStringList folderArtFiles(const QString& folder, QStringList* othersLinks = nullptr);
// The art of the album a folder holds: its own art files, or for a disc folder without
// any ("Album/CD1", "Album/Disc 2") those of the album folder above it.
QStringList albumArtFiles(const QString& folder, QStringList* othersLinks = nullptr);

struct Picture {
    struct Header {
        QByteArray format;
        QSize size;
    };
    QByteArray bytes;
    QByteArray format; // "jpeg" or "png"; "" when the picture cannot be used
    QString problem;   // why it cannot be used, when it cannot
    // What a file of this picture is named with: "jpg" or "png".
    QString extension() const;
};

// A picture file read whole, as pictures are read: opened without blocking and kept only
// when it is a regular file of at most 64 MB (a link followed only when it is the user's
// own), so that no FIFO or device is ever read and nothing waits on one.
struct PictureFile {
    QByteArray bytes;
    mode_t mode = 0;
    QString problem; // why it was not read; empty when it was
};
PictureFile readPictureFile(const QString& path);

// `bytes` as a picture no wider or taller than `largest` pixels: a larger one scaled
// down to fit, keeping its aspect and its format, a smaller one byte for byte. `largest`
// 0 keeps every picture as it is. Only JPEG and PNG pictures are taken, known by their
// header bytes, never by what the image library makes of their content. Scaling, and
// the full decoding that `checked` asks for (so that a damaged picture is found before a
// tool gets it), use the module `ondavell-pictures` of `appFolder`; without it a
// picture is kept as it is.
Picture fittedPicture(const QByteArray& bytes, int largest, const QString& appFolder,
                      bool checked = false);

} // namespace convert
