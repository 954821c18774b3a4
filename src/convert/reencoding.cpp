#include "convert/reencoding.h"
#include "convert/mpeg_frames.h"
#include "shell/error_report.h"
#include "shell/path_helpers.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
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

QString lameCommandLine(const QString& appFolder, qint16 bitrate, const QString& convertedPath,
                        const QString& reencodePath) {
    return convert::quotePath(appFolder + QStringLiteral("/lame")) +
           QStringLiteral(" -h -m s -b ") + QString::number(bitrate) + QLatin1Char(' ') +
           convert::quotePath(convertedPath) + QLatin1Char(' ') + convert::quotePath(reencodePath);
}

void reencode(const QString& convertedPath, const Reencoding& with) {
    shell::Trap trap(with.messages, QStringLiteral("Bit.changeKBPS"));
    const shell::Lifetime& lifetime = with.runner.lifetime;
    QString toolPath, keptPath, reencodePath, commandLine;
    trap.at(100, [&] { toolPath = with.appFolder + QStringLiteral("/lame"); });
    trap.at(102, [&] { keptPath = convertedPath; });
    trap.reach(104);
    trap.reach(116); // 106..116: the base name, see baseName()
    // Without a converted file lame has nothing to read: nothing more to do.
    if (!QFileInfo(keptPath).isFile())
        return;
    // A file that did not get the chosen bit rate is no result.
    bool replaced = false;
    const auto dropUnlessReplaced = qScopeGuard([&] {
        if (!replaced)
            shell::deleteFileQuietly(keptPath);
    });
    trap.at(118, [&] {
        // The choice is read once, so every step below agrees on the file's name. The
        // re-encode file goes beside the converted file, in the same folder.
        const QString bitrateText = with.bitrateText();
        const qint16 bitrate = parseBitrate(bitrateText);
        reencodePath = reencodeFilePath(QFileInfo(keptPath).path(), keptPath, bitrateText);
        commandLine = lameCommandLine(with.appFolder, bitrate, keptPath, reencodePath);
    });
    if (commandLine.isEmpty())
        return;
    // The name is taken for lame before it starts, so nobody can plant a link there
    // meanwhile. A name someone else already holds is never written through.
    if (!trap.at(120, [&] { return reserveNewFile(reencodePath); }))
        return;
    const shell::ScopedCleanup unfinished(with.runner.lifetime,
                                          [&] { shell::deleteFileQuietly(reencodePath); });
    const int exitCode =
        trap.at(122, [&] { return convert::runAndWait(with.runner, commandLine, 0); });
    const bool usable = exitCode == 0 && !lifetime.ending() && trap.at(124, [&] {
        return shell::fileExists(reencodePath) && convert::holdsMpegAudioFrame(reencodePath);
    });
    if (usable) {
        trap.reach(126);
        trap.at(128, [&] {
            replaceFile(reencodePath, keptPath);
            replaced = true;
        });
    }
    // Whatever lame left behind that did not take the converted file's place goes.
    if (trap.at(130, [&] { return shell::fileExists(reencodePath); }))
        trap.at(132, [&] { shell::deleteFileQuietly(reencodePath); });
}

} // namespace convert
