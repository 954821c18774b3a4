#include "shell/path_helpers.h"
#include "shell/failure.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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
    return path + QChar(u'\0');
}

QString desktopFolder(QString& raw) {
    raw = specialFolder(kDesktopFolderId);
    const qsizetype nul = raw.lastIndexOf(QChar(u'\0'));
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
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QString fileNamePart(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString stripExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        throw InvalidArgument();
    return name.left(dot);
}

void deleteFileQuietly(const QString& path) {
    if (!path.isEmpty())
        ::unlink(QFile::encodeName(path).constData());
}

QString applicationFolder() {
    QString folder = QCoreApplication::applicationDirPath();
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString temporaryFolder() {
    const QString fromEnvironment = qEnvironmentVariable("TEMP");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString folder =
        QDir::tempPath() + QStringLiteral("/ondavell-") + QString::number(::getuid());
    const QByteArray encoded = QFile::encodeName(folder);
    ::mkdir(encoded.constData(), 0700);
    struct stat info {};
    if (::lstat(encoded.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid())
        return {};
    if ((info.st_mode & 0777) != 0700)
        ::chmod(encoded.constData(), 0700);
    return folder;
}

} // namespace shell
