#include "convert/ffmpeg_step.h"

namespace convert {

namespace {

// The source's audio alone: its tags and pictures are not ffmpeg's to write.
//
// The source is read by the FLAC reader and through plain files alone: left to its probe,
// ffmpeg takes a file that begins with a tag for whatever follows it (an HLS playlist,
// which would read the local files it names). The FLAC reader also finds frames behind
// unparsable bytes, which the probe misses.
QStringList ffmpegInput(const QString& sourcePath) {
    return {QStringLiteral("-protocol_whitelist"),
            QStringLiteral("file"),
            QStringLiteral("-f"),
            QStringLiteral("flac"),
            QStringLiteral("-i"),
            sourcePath,
            QStringLiteral("-vn"),
            QStringLiteral("-map_metadata"),
            QStringLiteral("-1")};
}

} // namespace

QStringList ffmpegArguments(const QString& sourcePath, const QString& convertedPath) {
    // The intermediate file is made at the highest rate so that lame, which re-encodes
    // it at the chosen rate, gets the full audio; the fastest setting keeps its cost low.
    return ffmpegInput(sourcePath)
           << QStringLiteral("-b:a") << QStringLiteral("320k")
           << QStringLiteral("-compression_level") << QStringLiteral("9")
           << QStringLiteral("-id3v2_version") << QStringLiteral("0") << QStringLiteral("-f")
           << QStringLiteral("mp3") << convertedPath;
}

QStringList ffmpegDecodeArguments(const QString& sourcePath) {
    return ffmpegInput(sourcePath)
           << QStringLiteral("-af") << QStringLiteral("aformat=channel_layouts=mono|stereo")
           << QStringLiteral("-f") << QStringLiteral("wav") << QStringLiteral("-");
}

} // namespace convert
