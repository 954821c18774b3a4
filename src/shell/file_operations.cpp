/*
 * Small file helpers: a name's stem, a create that refuses both an existing name and a link, and a
 * rename; the last two report a system refusal as shell::Failure text.
 */
#include "shell/file_operations.h"
#include "shell/failure.h"
#include "shell/path_helpers.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace shell {

QString baseName(const QString& path) {
    const QString name = fileNamePart(path);
    // The last dot decides: "a.tar.gz" gives "a.tar", and a leading dot, as in ".bashrc", gives an
    // empty name.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

void reserveNewFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Failure(errno == EEXIST ? QStringLiteral("File already exists")
                                      : QStringLiteral("Permission denied"));
    ::close(fd);
}

void replaceFile(const QString& replacement, const QString& target) {
    if (::rename(QFile::encodeName(replacement).constData(),
                 QFile::encodeName(target).constData()) != 0)
        throw Failure(QStringLiteral("Permission denied"));
}

} // namespace shell
