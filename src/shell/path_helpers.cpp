/*
 * Turns special folder ids, paths and temporary locations into usable path texts and files.
 * specialFolder returns a path with a trailing NUL, which desktopFolder strips again, using the
 * home folder when there is none. temporaryFolder prefers TEMP, then a per-user private folder
 * under the system temp, then one mkdtemp folder per process, kept in a static that
 * removeFallbackTemporaryFolder clears once that folder is empty.
 */
#include "shell/path_helpers.h"
#include "shell/failure.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

QString specialFolder(const int& folderId) {
    QString path;
    switch (folderId) {
    case kDesktopFolderId:
        path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        break;
    case kPersonalFolderId:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    default:
        return {};
    }
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return {};
    // desktopFolder finds this NUL with lastIndexOf; the empty text returned above has none, which
    // is how it knows to use the home folder.
    return path + QChar(u'\0');
}

QString desktopFolder(QString& raw) {
    raw = specialFolder(kDesktopFolderId);
    const qsizetype nul = raw.lastIndexOf(QChar(u'\0'));
    // lastIndexOf gives -1 for the empty text returned when no folder was found, so the home
    // folder stands in.
    if (nul <= 0) {
        QString home = QDir::homePath();
        return home.endsWith(QLatin1Char('/')) ? home : home + QLatin1Char('/');
    }
    QString folder = raw.left(nul);
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString desktopFolder() {
    QString raw;
    return desktopFolder(raw);
}

bool fileExists(const QString& path) {
    if (path.isEmpty())
        return false;
    struct stat info {};
    // lstat does not follow links, so a dangling link still counts as existing.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QString fileNamePart(const QString& path) {
    // Without a '/', lastIndexOf gives -1 and mid(0) keeps the whole text; "a/b/" gives "".
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void deleteFileQuietly(const QString& path) {
    if (!path.isEmpty())
        ::unlink(QFile::encodeName(path).constData());
}

QString applicationFolder() {
    QString folder = QCoreApplication::applicationDirPath();
    // The size check keeps "/" as "/" rather than chopping it to "".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

int ownFolderPermissions(const QString& path) {
    struct stat info {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0 ||
        !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return -1;
    // Only the nine rwx bits, so a folder of mode 040700 gives 0700.
    return int(info.st_mode & 0777);
}

namespace {

// A real folder (not a link) of this user's, made private should it not be.
bool isPrivateFolder(const QByteArray& encoded) {
    const int permissions = ownFolderPermissions(QFile::decodeName(encoded));
    // A folder of ours with wider bits, such as 0755, is tightened to 0700; -1 (a link, missing,
    // another owner) never reaches chmod.
    return permissions == 0700 || (permissions >= 0 && ::chmod(encoded.constData(), 0700) == 0);
}

// This process's stand-in when the usual folder's name is taken by someone else.
QString& fallbackFolder() {
    static QString folder;
    return folder;
}

} // namespace

QString temporaryFolder(QString* problem) {
    const QString fromEnvironment = qEnvironmentVariable("TEMP");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // Qt gives "" for a TMPDIR that does not exist; the usual folder stands in.
    QString system = QDir::tempPath();
    if (system.isEmpty())
        system = QStringLiteral("/tmp");
    const QString base = system + QStringLiteral("/ondavell-") + QString::number(::getuid());
    const QByteArray encoded = QFile::encodeName(base);
    ::mkdir(encoded.constData(), 0700);
    if (isPrivateFolder(encoded))
        return base;
    // The name is taken (a neighbour's folder, a link, a file): a fresh private folder of
    // this process's serves instead, so nobody can stop the user's conversions.
    QString& fallback = fallbackFolder();
    if (!fallback.isEmpty() && isPrivateFolder(QFile::encodeName(fallback)))
        return fallback;
    // mkdtemp replaces the six X's in place, so pattern then holds the created folder's name.
    QByteArray pattern = encoded + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        if (problem)
            *problem =
                QStringLiteral("Temporary folder: %1\nReason: %2")
                    .arg(QFile::decodeName(pattern), QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    fallback = QFile::decodeName(pattern);
    return fallback;
}

void removeFallbackTemporaryFolder() {
    QString& fallback = fallbackFolder();
    // Only an empty folder goes; one still in use stays.
    if (!fallback.isEmpty() && ::rmdir(QFile::encodeName(fallback).constData()) == 0)
        fallback.clear();
}

QString baseName(const QString& path) {
    const QString name = fileNamePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot gives an empty result: ".bashrc" gives "", "a.tar.gz" gives "a.tar".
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
