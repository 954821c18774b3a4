/*
 * Gives the parser the MP3 options and, once it has parsed, turns their values into `options`.
 * mp3Options lists what the parser accepts. readMp3Options checks each value given and stores it
 * in options.mp3 and options.copyArt. It returns at the first bad value with its usage message, or
 * "" when all are accepted.
 */
#include "cli/mp3_options.h"

namespace cli {

namespace {

const QString kVbr = QStringLiteral("V");
const QString kId3 = QStringLiteral("id3");
const QString kNoId3v1 = QStringLiteral("no-id3v1");
const QString kEmbedArt = QStringLiteral("embed-art");
const QString kArtSize = QStringLiteral("art-size");
const QString kNoArt = QStringLiteral("no-art");

// The whole number `text` stands for when it lies in [lowest, highest].
std::optional<int> numberIn(const QString& text, int lowest, int highest) {
    bool number = false;
    // Surrounding spaces are dropped before reading: " 7 " reads as 7, while "7.5", "x" or "" is
    // no number at all.
    const int value = text.trimmed().toInt(&number);
    if (!number || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

} // namespace

QList<QCommandLineOption> mp3Options() {
    // -V can also be spelled --vbr; the value names N and VERSION are what the help text shows.
    return {QCommandLineOption({kVbr, QStringLiteral("vbr")}, {}, QStringLiteral("N")),
            QCommandLineOption(kId3, {}, QStringLiteral("VERSION")),
            QCommandLineOption(kNoId3v1, {}),
            QCommandLineOption(kEmbedArt, {}),
            QCommandLineOption(kArtSize, {}, QStringLiteral("N")),
            QCommandLineOption(kNoArt, {})};
}

QString readMp3Options(const QCommandLineParser& parser, Options& options) {
    convert::Mp3Choices& mp3 = options.mp3;
    // The terminal is not bound by the window's two encodes: ffmpeg decodes, lame encodes.
    mp3.encodeOnce = true;
    if (parser.isSet(kVbr)) {
        // "b" is the constant-bitrate option, which is declared outside these options; it is
        // checked only when -V was given.
        if (parser.isSet(QStringLiteral("b")))
            return QStringLiteral("-b and -V exclude each other: choose a constant or a "
                                  "variable bitrate");
        // A quality outside 0 to 9 ("-V 10") gives no value, and the error below reports the text
        // as it was typed.
        mp3.vbrQuality = numberIn(parser.value(kVbr), 0, 9);
        if (!mp3.vbrQuality)
            return QStringLiteral("invalid VBR quality '%1': use 0 (best) to 9")
                .arg(parser.value(kVbr));
    }
    if (parser.isSet(kId3)) {
        const QString version = parser.value(kId3).trimmed();
        // Only the exact texts 2.3 and 2.4 are accepted once trimmed, so "2" or "v2.4" is refused.
        if (version != QStringLiteral("2.3") && version != QStringLiteral("2.4"))
            return QStringLiteral("invalid ID3 version '%1': use 2.3 or 2.4")
                .arg(parser.value(kId3));
        mp3.id3v2Version = version == QStringLiteral("2.3") ? 3 : 4;
    }
    // These flags are set whether or not their option was given: without --no-id3v1 the ID3v1 tag
    // is kept.
    mp3.id3v1 = !parser.isSet(kNoId3v1);
    mp3.embedFolderArt = parser.isSet(kEmbedArt);
    if (parser.isSet(kArtSize)) {
        // A size such as 8 or 20000 falls outside 16 to 10000 and is refused.
        const std::optional<int> size = numberIn(parser.value(kArtSize), 16, 10000);
        if (!size)
            return QStringLiteral("invalid picture size '%1': use 16 to 10000 pixels")
                .arg(parser.value(kArtSize));
        mp3.artSize = *size;
    }
    options.copyArt = !parser.isSet(kNoArt);
    return {};
}

} // namespace cli
