/*
 * Settles the parts of the MP3 file's tags that the encoders get wrong or leave out.
 * ffmpegTagOptions gives ffmpeg options that join a number with its total and blank the comment
 * keys. finishTags later reopens the MP3 and takes its ID3v2 tag whole. It rebuilds the tag with
 * withCommentFrame, which puts commentFrame's COMM frame before the padding and rewrites the
 * header size. It then copies the audio after the tag, appends id3v1Tag's 128 bytes when asked,
 * and swaps the new file into place. Sizes go through syncsafe and fromSyncsafe, because ID3v2
 * headers and v2.4 frame headers keep seven bits per byte.
 */
#include "convert/id3_tags.h"
#include "convert/reencoding.h"
#include "shell/failure.h"

#include <QFile>
#include <QRegularExpression>
#include <QtEndian>
#include <array>

namespace convert {

namespace {

// The genres ID3v1 knows by number.
constexpr std::array<const char*, 80> kGenres = {"Blues",
                                                 "Classic Rock",
                                                 "Country",
                                                 "Dance",
                                                 "Disco",
                                                 "Funk",
                                                 "Grunge",
                                                 "Hip-Hop",
                                                 "Jazz",
                                                 "Metal",
                                                 "New Age",
                                                 "Oldies",
                                                 "Other",
                                                 "Pop",
                                                 "R&B",
                                                 "Rap",
                                                 "Reggae",
                                                 "Rock",
                                                 "Techno",
                                                 "Industrial",
                                                 "Alternative",
                                                 "Ska",
                                                 "Death Metal",
                                                 "Pranks",
                                                 "Soundtrack",
                                                 "Euro-Techno",
                                                 "Ambient",
                                                 "Trip-Hop",
                                                 "Vocal",
                                                 "Jazz+Funk",
                                                 "Fusion",
                                                 "Trance",
                                                 "Classical",
                                                 "Instrumental",
                                                 "Acid",
                                                 "House",
                                                 "Game",
                                                 "Sound Clip",
                                                 "Gospel",
                                                 "Noise",
                                                 "AlternRock",
                                                 "Bass",
                                                 "Soul",
                                                 "Punk",
                                                 "Space",
                                                 "Meditative",
                                                 "Instrumental Pop",
                                                 "Instrumental Rock",
                                                 "Ethnic",
                                                 "Gothic",
                                                 "Darkwave",
                                                 "Techno-Industrial",
                                                 "Electronic",
                                                 "Pop-Folk",
                                                 "Eurodance",
                                                 "Dream",
                                                 "Southern Rock",
                                                 "Comedy",
                                                 "Cult",
                                                 "Gangsta",
                                                 "Top 40",
                                                 "Christian Rap",
                                                 "Pop/Funk",
                                                 "Jungle",
                                                 "Native American",
                                                 "Cabaret",
                                                 "New Wave",
                                                 "Psychadelic",
                                                 "Rave",
                                                 "Showtunes",
                                                 "Trailer",
                                                 "Lo-Fi",
                                                 "Tribal",
                                                 "Acid Punk",
                                                 "Acid Jazz",
                                                 "Polka",
                                                 "Retro",
                                                 "Musical",
                                                 "Rock & Roll",
                                                 "Hard Rock"};
// A genre's ID3v1 number is its index in kGenres; a genre not in the list gets this value.
constexpr quint8 kNoGenre = 255;

// For track and disc: the comment holding the number, ffmpeg's key for the joined value, and the
// comments that may hold the total, tried in this order.
struct Total {
    const char* number;
    const char* ffmpegKey;
    std::array<const char*, 2> totals;
};
const std::array<Total, 2> kTotals = {{{"TRACKNUMBER", "track", {"TRACKTOTAL", "TOTALTRACKS"}},
                                       {"DISCNUMBER", "disc", {"DISCTOTAL", "TOTALDISCS"}}}};

// COMMENT wins; DESCRIPTION is used only when COMMENT is missing or empty.
QString comment(const FlacMetadata& metadata) {
    const QString text = metadata.value(QStringLiteral("COMMENT"));
    return text.isEmpty() ? metadata.value(QStringLiteral("DESCRIPTION")) : text;
}

QString metadataOption(const QString& key, const QString& value) {
    return key + QLatin1Char('=') + value;
}

// A field of the ID3v1 tag: Latin-1 (what it cannot hold becomes '?'), cut to its size and
// filled with zero bytes.
QByteArray latin1Field(const QString& text, int size) {
    // toLatin1 turns what Latin-1 cannot hold into '?', and the cut counts bytes, so a
    // 40-character title keeps its first 30. A shorter text is padded, so the field is always
    // exactly `size` bytes.
    QByteArray field = text.toLatin1().left(size);
    field.append(QByteArray(size - field.size(), '\0'));
    return field;
}

// The match ignores case, so "rock" gets the number of "Rock".
quint8 genreNumber(const QString& genre) {
    for (size_t i = 0; i < kGenres.size(); ++i) {
        if (genre.compare(QLatin1String(kGenres[i]), Qt::CaseInsensitive) == 0)
            return quint8(i);
    }
    return kNoGenre;
}

// Spreads the low 28 bits over four bytes of seven bits each, with every high bit clear: 200
// (0xC8) becomes 0x0148. Bits above the 28th are dropped.
quint32 syncsafe(quint32 value) {
    return (value & 0x7F) | ((value << 1) & 0x7F00) | ((value << 2) & 0x7F0000) |
           ((value << 3) & 0x7F000000);
}

// The reverse of syncsafe over four bytes, most significant first: 00 00 01 48 gives (1 << 7) |
// 0x48 = 200.
quint32 fromSyncsafe(const char* bytes) {
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 7) | (quint8(bytes[i]) & 0x7F);
    return value;
}

QByteArray bigEndian32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Where the frames of a tag's body end and its padding begins.
qsizetype framesEnd(const QByteArray& body, int version) {
    // Each frame has a 10-byte header whose bytes 4 to 7 give its body size, and a zero byte where
    // a frame ID would begin marks the padding. A size that reaches past the body makes the whole
    // body count as frames, so a new frame goes after all of it.
    qsizetype at = 0;
    while (at + 10 <= body.size() && body.at(at) != '\0') {
        const quint32 size = version == 4 ? fromSyncsafe(body.constData() + at + 4)
                                          : qFromBigEndian<quint32>(body.constData() + at + 4);
        if (at + 10 + qsizetype(size) > body.size())
            return body.size();
        at += 10 + size;
    }
    return at;
}

// A COMM frame without description, in the language "eng": Latin-1 for plain ASCII, else
// UTF-16 with a byte order mark (v2.3) or UTF-8 (v2.4).
QByteArray commentFrame(const QString& text, int version) {
    // Plain ASCII is written as Latin-1 (encoding 0) with the same bytes. Other text needs UTF-8
    // (encoding 3), which only v2.4 has, or UTF-16 with a byte order mark (encoding 1) in v2.3.
    const bool ascii =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    QByteArray body;
    if (ascii) {
        body = QByteArrayLiteral("\x00") + "eng" + QByteArrayLiteral("\x00") + text.toLatin1();
    } else if (version == 4) {
        body = QByteArrayLiteral("\x03") + "eng" + QByteArrayLiteral("\x00") + text.toUtf8();
    } else {
        // QString keeps UTF-16 in host byte order, while FF FE declares little-endian, so on a
        // big-endian host each pair of bytes is swapped to match the mark.
        const QByteArray bom = QByteArrayLiteral("\xFF\xFE");
        QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        if (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
            for (qsizetype i = 0; i + 1 < utf16.size(); i += 2)
                std::swap(utf16[i], utf16[i + 1]);
        }
        // The empty description is written as a byte order mark and a two-byte terminator, then
        // comes the text with its own mark.
        body =
            QByteArrayLiteral("\x01") + "eng" + bom + QByteArrayLiteral("\x00\x00") + bom + utf16;
    }
    // The size counts the body only: syncsafe in v2.4, plain big-endian in v2.3. Two zero flag
    // bytes follow it.
    const quint32 size = version == 4 ? syncsafe(quint32(body.size())) : quint32(body.size());
    return QByteArrayLiteral("COMM") + bigEndian32(size) + QByteArrayLiteral("\x00\x00") + body;
}

} // namespace

QStringList ffmpegTagOptions(const Mp3Choices& choices, const FlacMetadata& metadata) {
    QStringList options{QStringLiteral("-id3v2_version"), QString::number(choices.id3v2Version)};
    const QString metadataFlag = QStringLiteral("-metadata");
    for (const Total& total : kTotals) {
        const QString number = metadata.value(QLatin1String(total.number));
        QString count;
        // The first non-empty total wins, so TRACKTOTAL is taken before TOTALTRACKS.
        for (const char* name : total.totals) {
            if (count.isEmpty())
                count = metadata.value(QLatin1String(name));
        }
        // A number that already holds '/' is left as ffmpeg writes it, and without a total there
        // is nothing to join.
        if (number.isEmpty() || count.isEmpty() || number.contains(QLatin1Char('/')))
            continue;
        // TRACKNUMBER 4 with TRACKTOTAL 7 adds "-metadata track=4/7". The total comments then get
        // empty values, which makes ffmpeg drop them instead of writing them as frames of their
        // own.
        options << metadataFlag
                << metadataOption(QLatin1String(total.ffmpegKey),
                                  number + QLatin1Char('/') + count);
        for (const char* name : total.totals)
            options << metadataFlag << metadataOption(QLatin1String(name), {});
    }
    // Blanked for ffmpeg because finishTags writes the comment as a COMM frame instead.
    if (!comment(metadata).isEmpty()) {
        for (const char* key : {"comment", "description"})
            options << metadataFlag << metadataOption(QLatin1String(key), {});
    }
    return options;
}

QByteArray id3v1Tag(const FlacMetadata& metadata) {
    // Only leading digits count: a DATE of "1999-05-01" gives year 1999, and a TRACKNUMBER of
    // "04/12" gives track 4.
    static const QRegularExpression leadingYear(QStringLiteral("^\\s*(\\d{4})"));
    static const QRegularExpression leadingNumber(QStringLiteral("^\\s*(\\d+)"));
    const auto field = [&metadata](const char* name, int size) {
        return latin1Field(metadata.value(QLatin1String(name)), size);
    };
    QString year = leadingYear.match(metadata.value(QStringLiteral("DATE"))).captured(1);
    if (year.isEmpty())
        year = leadingYear.match(metadata.value(QStringLiteral("YEAR"))).captured(1);
    const int track =
        leadingNumber.match(metadata.value(QStringLiteral("TRACKNUMBER"))).captured(1).toInt();
    // So far that is 3 + 30 + 30 + 30 + 4 + 28 + 1 bytes. The zero byte after the shortened
    // 28-byte comment marks ID3v1.1 and frees the next byte for the track.
    QByteArray tag = QByteArrayLiteral("TAG") + field("TITLE", 30) + field("ARTIST", 30) +
                     field("ALBUM", 30) + latin1Field(year, 4) +
                     latin1Field(comment(metadata), 28) + QByteArrayLiteral("\x00");
    // A track outside 1 to 255 does not fit in the byte, so 0 stands for no track; the genre byte
    // then completes the 128.
    tag.append(char(track > 0 && track < 256 ? track : 0));
    tag.append(char(genreNumber(metadata.value(QStringLiteral("GENRE")))));
    return tag;
}

QByteArray withCommentFrame(const QByteArray& tag, const QString& comment) {
    // The fourth byte of an ID3v2 header is its major version.
    const int version = tag.size() >= 10 && tag.startsWith("ID3") ? tag.at(3) : 0;
    if (version != 3 && version != 4) // no tag of ours: a v2.3 tag of its own
        return withCommentFrame(QByteArrayLiteral("ID3\x03\x00\x00") + bigEndian32(0), comment);
    const QByteArray body = tag.mid(10);
    const qsizetype end = framesEnd(body, version);
    // The frame goes between the last frame and the padding, so the padding stays at the end.
    const QByteArray newBody = body.left(end) + commentFrame(comment, version) + body.mid(end);
    // The first six header bytes (marker, version, revision, flags) are kept. The size is
    // rewritten syncsafe in both versions and counts everything after the header.
    return tag.left(6) + bigEndian32(syncsafe(quint32(newBody.size()))) + newBody;
}

void finishTags(const QString& path, const Mp3Choices& choices, const FlacMetadata& metadata) {
    const QString text = comment(metadata);
    // A source without comments (one that is no FLAC file) would get an empty ID3v1 tag.
    const bool id3v1 = choices.id3v1 && !metadata.comments.isEmpty();
    // With no comment text and no ID3v1 tag wanted, the file is left untouched.
    if (text.isEmpty() && !id3v1)
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw shell::Failure(file.errorString());
    // peek leaves the header in place, so read takes it together with the body; bytes 6 to 9 give
    // the body size, making the tag 10 + that many bytes. Without an ID3v2 tag the tag starts
    // empty, and withCommentFrame makes one.
    QByteArray tag = file.peek(10);
    if (tag.size() == 10 && tag.startsWith("ID3"))
        tag = file.read(10 + fromSyncsafe(tag.constData() + 6));
    else
        tag.clear();
    const QString tagged = path + QStringLiteral(".tags");
    reserveNewFile(tagged);
    QFile out(tagged);
    // The error text is taken before remove, which would replace it; the half-written file is
    // removed before the failure is raised.
    const auto fail = [&] {
        const QString why = out.errorString();
        out.remove();
        throw shell::Failure(why);
    };
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(text.isEmpty() ? tag : withCommentFrame(tag, text)) < 0)
        fail();
    // The rest of the file follows in 1 MiB chunks; an empty read before the end counts as
    // failure.
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(1 << 20);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            fail();
    }
    // id3v1Tag always gives 128 bytes, so any other count is a short write.
    if ((id3v1 && out.write(id3v1Tag(metadata)) != 128) || !out.flush())
        fail();
    out.close();
    // When the swap fails, the new file is removed and the file at `path` stays as it was.
    try {
        replaceFile(tagged, path);
    } catch (...) {
        out.remove();
        throw;
    }
}

} // namespace convert
