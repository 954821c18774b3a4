#include "convert/conversion_steps.h"
#include "convert/mpeg_frames.h"
#include "convert/reencoding.h"
#include "shell/failure.h"
#include "shell/path_helpers.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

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

QString drawConvertedFilePath(platform::RandomSource& random, platform::Clock& clock,
                              const QString& temporaryFolder) {
    const QString extension = QStringLiteral("mp3");
    // A generator that keeps giving the same digits must not hang the run.
    constexpr int kMostAttempts = 10000;
    for (int attempt = 0; attempt < kMostAttempts; ++attempt) {
        QString name = QStringLiteral("vantro");
        for (int digit = 0; digit < 8; ++digit) {
            random.reseedFromTimeOfDay(clock.secondsSinceMidnight());
            const int d = std::clamp(static_cast<int>(std::floor(9.0 * random.next())) + 1, 1, 9);
            name += QChar(u'0' + d);
        }
        const QString candidate =
            temporaryFolder + QLatin1Char('/') + name + QLatin1Char('.') + extension;
        if (!shell::fileExists(candidate))
            return candidate;
    }
    throw shell::Failure(QStringLiteral("File already exists"));
}

bool isConvertedFile(const QString& path) {
    const QFileInfo info(path);
    return shell::fileExists(path) && info.isFile() && !info.isSymLink() &&
           holdsMpegAudioFrame(path);
}

} // namespace convert
