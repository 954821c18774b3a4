/*
 * Turns raw argument bytes and file URLs into path text. Bytes that are not UTF-8 become a leading
 * NUL followed by their visible form, so later steps can refuse such a name and still show it.
 * pathOfArgument passes marked names through and makes the others absolute and cleaned.
 */
#include "shell/named_paths.h"
#include "shell/visible_text.h"

#include <QDir>

namespace shell {

namespace {

// No argument and no path can hold a NUL character: it marks a refused name.
const QChar kRefusedMark(u'\0');

QString refused(const QByteArray& bytes) {
    return kRefusedMark + visibleBytes(bytes);
}

} // namespace

QString nameFromBytes(const QByteArray& bytes) {
    return isUtf8(bytes) ? QString::fromUtf8(bytes) : refused(bytes);
}

QStringList programArguments(int argc, const char* const* argv) {
    QStringList arguments;
    // Starts at 1, skipping the program's own name.
    for (int i = 1; i < argc; ++i)
        arguments << nameFromBytes(QByteArray(argv[i]));
    return arguments;
}

bool isRefusedName(const QString& argument) {
    return argument.startsWith(kRefusedMark);
}

QString refusedNameShown(const QString& argument) {
    return isRefusedName(argument) ? argument.mid(1) : visibleText(argument);
}

std::optional<QString> localPathOf(const QUrl& url) {
    if (!url.isLocalFile())
        return std::nullopt;
    const QString host = url.host();
    // An empty host, or localhost in any letter case, is this machine.
    if (!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0)
        return std::nullopt; // another machine's path: it names nothing here
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return isUtf8(bytes) ? QString::fromUtf8(bytes) : refused(bytes);
}

QString pathOfArgument(const QString& argument) {
    if (isRefusedName(argument))
        return argument;
    const QUrl url(argument);
    const QString path = url.isLocalFile() ? localPathOf(url).value_or(argument) : argument;
    if (isRefusedName(path))
        return path;
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

} // namespace shell
