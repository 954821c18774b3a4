#include "convert/conversion_steps.h"
#include "convert/mpeg_frames.h"
#include "convert/reencoding.h"
#include "shell/failure.h"
#include "shell/path_helpers.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace convert {

namespace {

// No player shows a longer tag, and the system takes no argument past 128 KB: a value
// beyond this is left out rather than keep ffmpeg from starting.
constexpr qsizetype kLongestTagValue = 1024;
constexpr qsizetype kLongestTrackNumber = 32;

// Whether a "-metadata" value is one to hand over: of a sane length, and for a track or
// disc with its total ("4/12"), a total that is a short number (else the pair is left
// out, and ffmpeg keeps the number the source has).
bool saneTag(const QString& option) {
    const qsizetype equals = option.indexOf(QLatin1Char('='));
    const QStringView key = QStringView(option).left(equals);
    const QStringView value = QStringView(option).mid(equals + 1);
    if (value.size() > kLongestTagValue)
        return false;
    if (key != u"track" && key != u"disc")
        return true;
    static const QRegularExpression withTotal(
        QStringLiteral("^[^/]{0,%1}/\\s*\\d{1,9}\\s*$").arg(kLongestTrackNumber));
    return withTotal.match(value).hasMatch();
}

QStringList saneTagOptions(const QStringList& options) {
    QStringList kept;
    for (qsizetype i = 0; i < options.size(); ++i) {
        if (options[i] == QLatin1String("-metadata") && i + 1 < options.size() &&
            !saneTag(options[i + 1])) {
            ++i;
            continue;
        }
        kept << options[i];
    }
    return kept;
}

} // namespace

QStringList ffmpegArguments(const QString& sourcePath, const QString& convertedPath,
                            const QStringList& tagOptions, const QString& picture) {
    // The intermediate file is made at the highest rate so that lame, which re-encodes
    // it at the chosen rate, gets the full audio; the fastest setting keeps its cost low.
    // The cover picture is copied as it is: ffmpeg would otherwise re-encode it, a JPEG as
    // a PNG several times its size.
    //
    // Each input is read by the format named for it and through plain files alone: left
    // to its probe, ffmpeg takes a file that begins with a tag for whatever follows it
    // (an HLS playlist, which would read the local files it names). The FLAC reader also
    // finds frames behind unparsable bytes, which the probe misses.
    const QStringList plainFiles = {QStringLiteral("-protocol_whitelist"), QStringLiteral("file")};
    QStringList arguments = plainFiles;
    arguments << QStringLiteral("-f") << QStringLiteral("flac") << QStringLiteral("-i")
              << sourcePath;
    // A picture file is read as it is: no file name pattern ("%d") is looked for in it.
    if (!picture.isEmpty())
        arguments << plainFiles << QStringLiteral("-f") << QStringLiteral("image2")
                  << QStringLiteral("-pattern_type") << QStringLiteral("none")
                  << QStringLiteral("-i") << picture;
    arguments << QStringLiteral("-b:a") << QStringLiteral("320k")
              << QStringLiteral("-compression_level") << QStringLiteral("9");
    if (!picture.isEmpty())
        arguments << QStringLiteral("-map") << QStringLiteral("0:a") << QStringLiteral("-map")
                  << QStringLiteral("1:v") << QStringLiteral("-metadata:s:v")
                  << QStringLiteral("comment=Cover (front)");
    return arguments + QStringList{QStringLiteral("-c:v"), QStringLiteral("copy")} +
           saneTagOptions(tagOptions) +
           QStringList{QStringLiteral("-f"), QStringLiteral("mp3"), convertedPath};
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
