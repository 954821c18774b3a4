#pragma once
// What a FLAC file says about itself besides its audio: the Vorbis comments (its tags)
// and where its pictures are, read from the metadata blocks before its frames.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace convert {

struct FlacPicture {
    quint32 type = 0; // as in ID3v2's APIC: 3 is the front cover
    QString mime;
    qint64 dataOffset = 0; // in the file
    qint64 dataLength = 0;
};

struct FlacMetadata {
    QList<QPair<QString, QString>> comments; // names in upper case, in the file's order
    QList<FlacPicture> pictures;

    // The first value of a comment (names in any case); "" when there is none.
    QString value(const QString& name) const;
    // The front cover, else the first picture; nothing when there is none.
    std::optional<FlacPicture> mainPicture() const;
};

// The metadata of the FLAC stream that begins ("fLaC") at `streamOffset` of the open
// file; nothing when its blocks cannot be read.
std::optional<FlacMetadata> readFlacMetadata(int descriptor, qint64 streamOffset);

// `length` bytes from `offset` of the open file (fewer at its end).
QByteArray readFileBytes(int descriptor, qint64 offset, qint64 length);

} // namespace convert
