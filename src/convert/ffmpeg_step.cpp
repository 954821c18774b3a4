#include "convert/ffmpeg_step.h"

namespace convert {

namespace {

// The source's audio alone: its tags and pictures are not ffmpeg's to write.
QStringList ffmpegInput(const QString& sourcePath, bool sourceIsFlac) {
    QStringList arguments;
    if (sourceIsFlac)
        arguments << QStringLiteral("-f") << QStringLiteral("flac");
    return arguments << QStringLiteral("-i") << sourcePath << QStringLiteral("-vn")
                     << QStringLiteral("-map_metadata") << QStringLiteral("-1");
}

} // namespace

QStringList ffmpegArguments(const QString& sourcePath, const QString& convertedPath,
                            bool sourceIsFlac) {
    // The intermediate file is made at the highest rate so that lame, which re-encodes
    // it at the chosen rate, gets the full audio; the fastest setting keeps its cost low.
    return ffmpegInput(sourcePath, sourceIsFlac)
           << QStringLiteral("-b:a") << QStringLiteral("320k")
           << QStringLiteral("-compression_level") << QStringLiteral("9")
           << QStringLiteral("-id3v2_version") << QStringLiteral("0") << QStringLiteral("-f")
           << QStringLiteral("mp3") << convertedPath;
}

QStringList ffmpegDecodeArguments(const QString& sourcePath, bool sourceIsFlac) {
    return ffmpegInput(sourcePath, sourceIsFlac)
           << QStringLiteral("-af") << QStringLiteral("aformat=channel_layouts=mono|stereo")
           << QStringLiteral("-f") << QStringLiteral("wav") << QStringLiteral("-");
}

} // namespace convert
