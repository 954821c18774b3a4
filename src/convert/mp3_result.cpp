#include "convert/mp3_result.h"

#include "shell/path_helpers.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace convert {

namespace {

// The part of the file searched for the first frames, after any ID3v2 tags.
constexpr qint64 kSearchWindow = 1 << 20;

// Bit rates in kbit/s by index 1..14, per MPEG version family and layer.
constexpr int kBitratesV1[3][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
constexpr int kBitratesV2[3][15] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
constexpr int kSampleRatesV1[3] = {44100, 48000, 32000};

quint8 byteAt(const QByteArray& data, qsizetype offset) {
    return static_cast<quint8>(data.at(offset));
}

bool startsWith(const QByteArray& data, qsizetype offset, const char* text) {
    const QByteArray wanted(text);
    return offset >= 0 && offset + wanted.size() <= data.size() &&
           data.mid(offset, wanted.size()) == wanted;
}

// Size of the ID3v2 tag at `offset` (header and footer included), or 0 without one.
qint64 id3v2TagSize(const QByteArray& head) {
    if (head.size() < 10 || !head.startsWith("ID3") || byteAt(head, 3) == 0xFF ||
        byteAt(head, 4) == 0xFF)
        return 0;
    qint64 size = 0;
    for (int i = 6; i < 10; ++i) {
        if (byteAt(head, i) & 0x80)
            return 0;
        size = (size << 7) | byteAt(head, i);
    }
    const bool footer = byteAt(head, 5) & 0x10;
    return 10 + size + (footer ? 10 : 0);
}

bool isEncoderHeaderFrame(const QByteArray& data, qsizetype offset, const MpegFrameHeader& frame) {
    if (frame.layer != 3)
        return false;
    const int sideInfo = frame.version == 1 ? (frame.mono ? 17 : 32) : (frame.mono ? 9 : 17);
    const qsizetype tagAt = offset + 4 + sideInfo;
    return startsWith(data, tagAt, "Xing") || startsWith(data, tagAt, "Info") ||
           startsWith(data, offset + 36, "VBRI");
}

bool sameStream(const MpegFrameHeader& a, const MpegFrameHeader& b) {
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

} // namespace

std::optional<MpegFrameHeader> readFrameHeader(const QByteArray& data, qsizetype offset) {
    if (offset < 0 || offset + 4 > data.size())
        return std::nullopt;
    const quint8 b1 = byteAt(data, offset + 1);
    const quint8 b2 = byteAt(data, offset + 2);
    const quint8 b3 = byteAt(data, offset + 3);
    if (byteAt(data, offset) != 0xFF || (b1 & 0xE0) != 0xE0)
        return std::nullopt;
    const int versionBits = (b1 >> 3) & 3;
    const int layerBits = (b1 >> 1) & 3;
    const int bitrateIndex = b2 >> 4;
    const int rateIndex = (b2 >> 2) & 3;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 ||
        rateIndex == 3 || (b3 & 3) == 2)
        return std::nullopt;

    MpegFrameHeader frame;
    frame.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    frame.layer = 4 - layerBits;
    const int layerRow = frame.layer - 1;
    frame.bitrateKbps = frame.version == 1 ? kBitratesV1[layerRow][bitrateIndex]
                                           : kBitratesV2[layerRow][bitrateIndex];
    const int divisor = frame.version == 1 ? 1 : frame.version == 2 ? 2 : 4;
    frame.sampleRate = kSampleRatesV1[rateIndex] / divisor;
    frame.mono = (b3 >> 6) == 3;
    const int padding = (b2 >> 1) & 1;
    const int bitsPerSecond = frame.bitrateKbps * 1000;
    if (frame.layer == 1)
        frame.frameBytes = (12 * bitsPerSecond / frame.sampleRate + padding) * 4;
    else if (frame.layer == 3 && frame.version != 1)
        frame.frameBytes = 72 * bitsPerSecond / frame.sampleRate + padding;
    else
        frame.frameBytes = 144 * bitsPerSecond / frame.sampleRate + padding;
    return frame;
}

namespace {

// Whether the open file holds an audio frame, looked for in the first window after its
// ID3v2 tags.
bool holdsAudioFrame(QFile& file) {
    const qint64 fileSize = file.size();
    qint64 start = 0;
    while (true) {
        file.seek(start);
        const qint64 tag = id3v2TagSize(file.read(10));
        if (tag == 0)
            break;
        start += tag;
    }
    if (start >= fileSize || !file.seek(start))
        return false;
    const QByteArray data = file.read(kSearchWindow);
    const qint64 dataEnd = start + data.size();

    for (qsizetype at = 0; at + 4 <= data.size(); ++at) {
        const auto frame = readFrameHeader(data, at);
        if (!frame)
            continue;
        const qsizetype next = at + frame->frameBytes;
        if (start + next > fileSize)
            continue;
        const auto following = readFrameHeader(data, next);
        const bool confirmed = (following && sameStream(*frame, *following)) ||
                               start + next == fileSize || startsWith(data, next, "TAG") ||
                               startsWith(data, next, "APETAGEX") ||
                               startsWith(data, next, "LYRICSBEGIN");
        if (!confirmed) {
            if (start + next >= dataEnd)
                return false; // runs past what was read: nothing more to learn here
            continue;
        }
        if (!isEncoderHeaderFrame(data, at, *frame))
            return true;
        at = next - 1; // skip the header frame and look at what follows it
    }
    return false;
}

// How long the open file's audio plays, counted frame by frame.
double audioSeconds(QFile& file) {
    // Read a block at a time, so that a long file costs no more memory than a short one.
    constexpr qint64 kBlockBytes = 1 << 16;
    constexpr qint64 kFrameHeadBytes = 64; // a frame's header and its encoder tag, if any
    const qint64 fileSize = file.size();
    qint64 at = 0;
    while (file.seek(at)) {
        const qint64 tag = id3v2TagSize(file.read(10));
        if (tag == 0)
            break;
        at += tag;
    }
    QByteArray block;
    qint64 blockStart = 0;
    double seconds = 0;
    while (at + 4 <= fileSize) {
        const qint64 blockEnd = blockStart + block.size();
        if (at < blockStart || (at + kFrameHeadBytes > blockEnd && blockEnd < fileSize)) {
            if (!file.seek(at))
                break;
            block = file.read(kBlockBytes);
            blockStart = at;
        }
        const qsizetype offset = at - blockStart;
        const auto frame = readFrameHeader(block, offset);
        if (!frame) {
            ++at; // not a frame here: look for the next one
            continue;
        }
        if (!isEncoderHeaderFrame(block, offset, *frame)) {
            const int samples = frame->layer == 1                          ? 384
                                : frame->layer == 3 && frame->version != 1 ? 576
                                                                           : 1152;
            seconds += double(samples) / frame->sampleRate;
        }
        at += frame->frameBytes;
    }
    return seconds;
}

} // namespace

bool holdsMpegAudioFrame(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && holdsAudioFrame(file);
}

Mp3Result inspectMp3(const QString& path) {
    Mp3Result result;
    const QFileInfo info(path);
    if (!shell::fileExists(path) || !info.isFile() || info.isSymLink())
        return result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    result.holdsAudio = holdsAudioFrame(file);
    if (result.holdsAudio)
        result.seconds = audioSeconds(file);
    return result;
}

QString shortResultNote(std::optional<double> declaredSeconds, double playedSeconds) {
    if (!declaredSeconds)
        return {};
    constexpr double kLeewaySeconds = 1.0;
    constexpr double kLeewayShare = 0.02;
    const double missing = *declaredSeconds - playedSeconds;
    if (missing <= kLeewaySeconds || missing <= kLeewayShare * *declaredSeconds)
        return {};
    return QStringLiteral("plays %1 s of the %2 s its source declares; the source may be cut off")
        .arg(playedSeconds, 0, 'f', 2)
        .arg(*declaredSeconds, 0, 'f', 2);
}

QString displayName(const QString& sourcePath) {
    // Cut as views and made in one piece: a library's worth of names are made.
    const QStringView name =
        QStringView(sourcePath).mid(sourcePath.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QStringView base = dot < 0 ? name : name.left(dot);
    // A name that is only an extension (".flac") would give the hidden ".mp3": it keeps
    // its words instead, "flac.mp3".
    if (std::all_of(base.cbegin(), base.cend(), [](QChar c) { return c == QLatin1Char('.'); })) {
        base = name;
        while (base.startsWith(QLatin1Char('.')))
            base = base.mid(1);
    }
    QString made;
    made.reserve(base.size() + 4);
    made.append(base);
    made.append(QLatin1String(".mp3"));
    return made;
}

} // namespace convert
