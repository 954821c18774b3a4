#pragma once
// The MP3 file's tags, written once by TagLib after the last tool from the FLAC file's own
// comments: every field TagLib knows by name goes into the ID3v2 frame players read
// (track and disc with their totals as "4/7", the year as TYER in v2.3, compilation as
// TCMP, lyrics as USLT, ...), anything else into a TXXX frame of its name; an ID3v1 tag
// follows for the oldest players, and the cover goes in byte for byte.

#include "convert/flac_metadata.h"
#include "convert/mp3_choices.h"

#include <QByteArray>
#include <QString>

namespace convert {

struct CoverPicture {
    QByteArray bytes; // empty: no cover
    quint32 type = 3; // as in APIC: 3 is the front cover
    QString mime;     // as its source names it, for a note
};

// Replaces every tag of the MP3 file at `path` (our own file) by those of `metadata` and
// `cover`, as the choices ask: ID3v2.3 or 2.4, and ID3v1 when asked for and the source
// has comments at all. Returns a note when the cover cannot be carried (players read
// JPEG, PNG and GIF only); raises shell::Failure when the file cannot be written.
QString writeMp3Tags(const QString& path, const FlacMetadata& metadata, const CoverPicture& cover,
                     const Mp3Choices& choices);

// The picture's MIME type by its first bytes: image/jpeg, image/png or image/gif; "" for
// any other.
QString carriedPictureType(const QByteArray& bytes);

} // namespace convert
