/*
 * Turns the bit rate choice into lame's command line. parseBitrate reads a number from text such
 * as "128 kbps". lameArgumentsFor picks the fixed or the variable bit rate argument list and has
 * the caller's outputFor name the output file after the choice's text.
 */
#include "convert/lame_step.h"
#include "shell/failure.h"
#include "shell/path_helpers.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace convert {

namespace {

// The number a text starts with, read as the classic Val does: blanks, tabs and line
// feeds anywhere are ignored; a sign, digits, a fraction and an exponent are taken;
// 0 when there is no number.
double leadingNumber(QString text) {
    // Whitespace inside the text is removed too, so "1 28" reads as 128. 'D' or 'd' may mark the
    // exponent and becomes 'e' for strtod, so "1d2" gives 100.
    text.remove(QRegularExpression(QStringLiteral("[ \t\n]")));
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eEdD][+-]?\\d+)?"));
    const QRegularExpressionMatch match = number.match(text);
    // Text that starts with no number, such as "abc", gives 0.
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

} // namespace

qint16 parseBitrate(const QString& text) {
    QString number = text;
    // "128 kbps" becomes "128 ", trimmed to "128". nearbyint uses the current rounding mode, half
    // to even by default, so 128.5 gives 128, while 40000 is out of range and throws.
    number.remove(QStringLiteral("kbps"), Qt::CaseInsensitive);
    const double rounded = std::nearbyint(leadingNumber(trimSpaces(number)));
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<qint16>::min() ||
        rounded > std::numeric_limits<qint16>::max())
        throw shell::Failure(QStringLiteral("Overflow"));
    return static_cast<qint16>(rounded);
}

QString reencodeFilePath(const QString& temporaryFolder, const QString& convertedPath,
                         const QString& bitrateText) {
    return temporaryFolder + QLatin1Char('/') + shell::baseName(convertedPath) + QLatin1Char('_') +
           bitrateText + QStringLiteral(".mp3");
}

QStringList lameArguments(qint16 bitrate, const QString& convertedPath,
                          const QString& reencodePath) {
    return {QStringLiteral("-h"), QStringLiteral("-m"),     QStringLiteral("s"),
            QStringLiteral("-b"), QString::number(bitrate), convertedPath,
            reencodePath};
}

QStringList lameVbrArguments(int quality, const QString& convertedPath,
                             const QString& reencodePath) {
    return {QStringLiteral("-h"), QStringLiteral("-V"), QString::number(quality), convertedPath,
            reencodePath};
}

QString vbrText(int quality) {
    return QStringLiteral("V") + QString::number(quality);
}

QStringList lameArgumentsFor(std::optional<int> vbrQuality,
                             const std::function<QString()>& bitrateText, const QString& input,
                             const std::function<QString(const QString&)>& outputFor) {
    // bitrateText is called only when no variable rate is chosen. The output is named by the raw
    // choice text rather than the parsed number, so "128 kbps" names the file while -b gets 128.
    if (vbrQuality)
        return lameVbrArguments(*vbrQuality, input, outputFor(vbrText(*vbrQuality)));
    const QString choice = bitrateText();
    return lameArguments(parseBitrate(choice), input, outputFor(choice));
}

} // namespace convert
