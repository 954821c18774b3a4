#include "convert/reencoding.h"
#include "convert/mpeg_frames.h"
#include "shell/error_report.h"
#include "shell/path_helpers.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace convert {

namespace {

// The number a text starts with, read as the classic Val does: blanks, tabs and line
// feeds anywhere are ignored; a sign, digits, a fraction and an exponent are taken;
// 0 when there is no number.
double leadingNumber(QString text) {
    text.remove(QRegularExpression(QStringLiteral("[ \t\n]")));
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eEdD][+-]?\\d+)?"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0.0;
    QByteArray digits = match.captured(0).toLatin1();
    digits.replace('d', 'e').replace('D', 'e');
    return std::strtod(digits.constData(), nullptr);
}

QString trimSpaces(const QString& text) {
    qsizetype first = 0, last = text.size();
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    return text.mid(first, last - first);
}

// Moves the re-encoded file over the converted one in one step, so the converted
// file is never missing.
void replaceFile(const QString& replacement, const QString& target) {
    if (::rename(QFile::encodeName(replacement).constData(),
                 QFile::encodeName(target).constData()) != 0)
        throw shell::Failure(QStringLiteral("Permission denied"));
}

// Creates an empty file of our own at `path`; raises a failure when the name is taken.
bool reserveNewFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw shell::Failure(errno == EEXIST ? QStringLiteral("File already exists")
                                             : QStringLiteral("Permission denied"));
    ::close(fd);
    return true;
}

} // namespace

qint16 parseBitrate(const QString& text) {
    QString number = text;
    number.remove(QStringLiteral("kbps"), Qt::CaseInsensitive);
    const double rounded = std::nearbyint(leadingNumber(trimSpaces(number)));
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<qint16>::min() ||
        rounded > std::numeric_limits<qint16>::max())
        throw shell::Failure(QStringLiteral("Overflow"));
    return static_cast<qint16>(rounded);
}

QString baseName(const QString& path) {
    const QString name = shell::fileNamePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString reencodeFilePath(const QString& temporaryFolder, const QString& convertedPath,
                         const QString& bitrateText) {
    return temporaryFolder + QLatin1Char('/') + baseName(convertedPath) + QLatin1Char('_') +
           bitrateText + QStringLiteral(".mp3");
}

QStringList lameArguments(qint16 bitrate, const QString& convertedPath,
                          const QString& reencodePath) {
    return {QStringLiteral("-h"), QStringLiteral("-m"),     QStringLiteral("s"),
            QStringLiteral("-b"), QString::number(bitrate), convertedPath,
            reencodePath};
}

namespace {

// The steps of the re-encoding that can fail, by the line the error report names.
namespace step {
constexpr int kReadChoice = 118;
constexpr int kReserveName = 120;
constexpr int kReplace = 128;
} // namespace step

// lame's arguments for the current choice, read once so that every step agrees on the
// re-encode file's name, which goes beside the converted file.
QStringList argumentsForChoice(const QString& convertedPath, const QString& bitrateText,
                               QString& reencodePath) {
    const qint16 bitrate = parseBitrate(bitrateText);
    reencodePath = reencodeFilePath(QFileInfo(convertedPath).path(), convertedPath, bitrateText);
    return lameArguments(bitrate, convertedPath, reencodePath);
}

const QString kLocation = QStringLiteral("Bit.changeKBPS");

bool usableResult(const QString& reencodePath) {
    return shell::fileExists(reencodePath) && convert::holdsMpegAudioFrame(reencodePath);
}

} // namespace

std::optional<LameRun> prepareReencoding(const QString& convertedPath, const QString& bitrateText,
                                         platform::MessageBoxes& messages) {
    // Without a converted file lame has nothing to read: nothing more to do.
    if (!QFileInfo(convertedPath).isFile())
        return std::nullopt;
    shell::Trap trap(messages, kLocation);
    LameRun lame;
    lame.arguments = trap.at(step::kReadChoice, [&] {
        return argumentsForChoice(convertedPath, bitrateText, lame.reencodePath);
    });
    // The name is taken for lame before it starts. A name someone else already holds is
    // never written through.
    if (!lame.arguments.isEmpty() &&
        trap.at(step::kReserveName, [&] { return reserveNewFile(lame.reencodePath); }))
        return lame;
    // A file that did not get the chosen bit rate is no result.
    shell::deleteFileQuietly(convertedPath);
    return std::nullopt;
}

void finishReencoding(const QString& convertedPath, const LameRun& lame, const ToolOutcome& outcome,
                      bool programEnding, platform::MessageBoxes& messages) {
    bool replaced = false;
    if (!programEnding && outcome.succeeded() && usableResult(lame.reencodePath)) {
        shell::Trap trap(messages, kLocation);
        trap.at(step::kReplace, [&] {
            replaceFile(lame.reencodePath, convertedPath);
            replaced = true;
        });
    }
    // Whatever lame left behind that did not take the converted file's place goes.
    shell::deleteFileQuietly(lame.reencodePath);
    if (!replaced)
        shell::deleteFileQuietly(convertedPath);
}

void reencode(const QString& convertedPath, const Reencoding& with, std::function<void()> done,
              ToolEnded lameEnded) {
    const std::optional<LameRun> lame =
        prepareReencoding(convertedPath, with.bitrateText(), with.messages);
    if (!lame) {
        done();
        return;
    }
    shell::Lifetime& lifetime = with.runner.lifetime();
    platform::MessageBoxes& messages = with.messages;
    with.runner.start(with.appFolder + QStringLiteral("/lame"), lame->arguments,
                      [&lifetime, &messages, convertedPath, lame = *lame, done = std::move(done),
                       lameEnded = std::move(lameEnded)](const ToolOutcome& outcome) {
                          if (lameEnded)
                              lameEnded(outcome);
                          finishReencoding(convertedPath, lame, outcome, lifetime.ending(),
                                           messages);
                          done();
                      });
}

} // namespace convert
