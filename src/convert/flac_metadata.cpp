/*
 * Reads a FLAC stream's metadata blocks from an open descriptor with positioned reads, so the
 * descriptor's own file offset is never moved. readFlacMetadata walks the block headers from just
 * after the four-byte marker. It hands each Vorbis comment block to readComments and at most the
 * first 64 KiB of each picture block to readPicture, and stops at the block flagged last. Both
 * parsers go through Reader, which keeps a position over an in-memory copy of one block. Once a
 * fixed-width read runs short, Reader moves that position past the end so every later check fails.
 */
#include "convert/flac_metadata.h"

#include <QtEndian>
#include <unistd.h>

namespace convert {

namespace {

// Block type numbers, taken from the seven low bits of a block header's first byte.
enum BlockType : quint8 { kVorbisComment = 4, kPicture = 6 };
// A file with more blocks than this is no FLAC file anyone made.
constexpr int kMostBlocks = 1024;

class Reader {
  public:
    explicit Reader(QByteArray bytes) : bytes_(std::move(bytes)) {}
    // has(0) stays true exactly as long as no read has run past the bytes; a negative count always
    // counts as missing.
    bool has(qint64 count) const { return count >= 0 && at_ + count <= bytes_.size(); }
    quint32 bigEndian32() { return take32(true); }
    quint32 littleEndian32() { return take32(false); }
    // Past the end, mid gives fewer bytes or none, but the position still moves by the full count,
    // so a later has() sees the overrun.
    QByteArray take(qint64 count) {
        const QByteArray part = bytes_.mid(at_, count);
        at_ += count;
        return part;
    }
    qint64 position() const { return at_; }

  private:
    quint32 take32(bool big) {
        if (!has(4)) {
            at_ = bytes_.size() + 1; // every later read fails
            return 0;
        }
        const auto* data = reinterpret_cast<const uchar*>(bytes_.constData() + at_);
        at_ += 4;
        return big ? qFromBigEndian<quint32>(data) : qFromLittleEndian<quint32>(data);
    }
    QByteArray bytes_;
    qint64 at_ = 0;
};

// The block is little-endian: a vendor string with its length, an entry count, then each entry as
// a length and "NAME=value". An entry whose length runs past the block ends the reading. An entry
// without '=', or with '=' first, is skipped, so "artist=X" becomes (ARTIST, X) and "=X" is
// dropped.
void readComments(const QByteArray& block, FlacMetadata& metadata) {
    Reader reader(block);
    reader.take(reader.littleEndian32()); // the vendor string
    const quint32 count = reader.littleEndian32();
    for (quint32 i = 0; i < count && reader.has(4); ++i) {
        const quint32 length = reader.littleEndian32();
        if (!reader.has(length))
            return;
        const QString entry = QString::fromUtf8(reader.take(length));
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals > 0)
            metadata.comments.append({entry.left(equals).toUpper(), entry.mid(equals + 1)});
    }
}

// `head` holds at most the block's first 64 KiB, and its fields are big-endian. dataOffset is the
// block's file offset plus everything read up to and including the data length field. The picture
// is kept only when no field ran past `head` and the declared data fits inside the whole block, so
// a description longer than `head` drops the picture.
void readPicture(const QByteArray& head, qint64 blockOffset, qint64 blockLength,
                 FlacMetadata& metadata) {
    Reader reader(head);
    FlacPicture picture;
    picture.type = reader.bigEndian32();
    picture.mime = QString::fromLatin1(reader.take(reader.bigEndian32()));
    reader.take(reader.bigEndian32()); // the description
    reader.take(16);                   // width, height, depth, colours
    picture.dataLength = reader.bigEndian32();
    picture.dataOffset = blockOffset + reader.position();
    if (reader.has(0) && reader.position() + picture.dataLength <= blockLength)
        metadata.pictures.append(picture);
}

} // namespace

QByteArray readFileBytes(int descriptor, qint64 offset, qint64 length) {
    QByteArray bytes(length, Qt::Uninitialized);
    // A failed read (-1) or a read at end of file leaves an empty array; a short read keeps only
    // the bytes that arrived.
    const ssize_t got = ::pread(descriptor, bytes.data(), size_t(length), offset);
    bytes.truncate(got > 0 ? got : 0);
    return bytes;
}

QString FlacMetadata::value(const QString& name) const {
    const QString wanted = name.toUpper();
    for (const auto& [key, text] : comments) {
        if (key == wanted)
            return text;
    }
    return {};
}

std::optional<FlacPicture> FlacMetadata::mainPicture() const {
    constexpr quint32 kFrontCover = 3;
    for (const FlacPicture& picture : pictures) {
        if (picture.type == kFrontCover)
            return picture;
    }
    return pictures.isEmpty() ? std::nullopt : std::optional(pictures.first());
}

std::optional<FlacMetadata> readFlacMetadata(int descriptor, qint64 streamOffset) {
    FlacMetadata metadata;
    qint64 offset = streamOffset + 4; // after "fLaC"
    for (int block = 0; block < kMostBlocks; ++block) {
        const QByteArray header = readFileBytes(descriptor, offset, 4);
        if (header.size() != 4)
            return std::nullopt;
        // The first header byte holds the last-block flag in its top bit and the type below it;
        // the next three bytes are a big-endian length. So 84 00 01 00 is the last block, a
        // comment block of 256 bytes.
        const auto type = quint8(header.at(0) & 0x7F);
        const bool last = (quint8(header.at(0)) & 0x80) != 0;
        const qint64 length = (qint64(quint8(header.at(1))) << 16) |
                              (qint64(quint8(header.at(2))) << 8) | quint8(header.at(3));
        offset += 4;
        // A picture is read only as far as its description; its data stays in the file.
        if (type == kVorbisComment)
            readComments(readFileBytes(descriptor, offset, length), metadata);
        else if (type == kPicture)
            readPicture(readFileBytes(descriptor, offset, std::min<qint64>(length, 64 * 1024)),
                        offset, length, metadata);
        offset += length;
        if (last)
            return metadata;
    }
    // kMostBlocks blocks without a last flag count as unreadable.
    return std::nullopt;
}

} // namespace convert
