#include "results/file_copy.h"
#include "shell/failure.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace results {

namespace {

// A new file gets the usual default permissions; a replaced one keeps its own.
QFileDevice::Permissions permissionsFor(const QString& target) {
    const QFileInfo existing(target);
    if (existing.isFile())
        return existing.permissions();
    // The process's umask can only be read by setting it; read it once.
    static const mode_t mask = [] {
        const mode_t current = ::umask(0);
        ::umask(current);
        return current;
    }();
    const mode_t mode = 0666 & ~mask;
    QFileDevice::Permissions permissions;
    if (mode & S_IRUSR)
        permissions |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & S_IWUSR)
        permissions |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & S_IRGRP)
        permissions |= QFileDevice::ReadGroup;
    if (mode & S_IWGRP)
        permissions |= QFileDevice::WriteGroup;
    if (mode & S_IROTH)
        permissions |= QFileDevice::ReadOther;
    if (mode & S_IWOTH)
        permissions |= QFileDevice::WriteOther;
    return permissions;
}

// A file the user made read-only is theirs to keep. Its owner's write bit decides, so
// the answer is the same for root, who may write anything, as for everyone else; a
// file that the user may not write by its modes is refused too.
bool writeProtected(const QString& target) {
    const QByteArray encoded = QFile::encodeName(target);
    struct stat status {};
    if (::stat(encoded.constData(), &status) != 0)
        return false; // nothing there to protect
    return (status.st_mode & S_IWUSR) == 0 || ::access(encoded.constData(), W_OK) != 0;
}

} // namespace

void copyFileReplacing(const QString& source, const QString& target) {
    if (writeProtected(target))
        throw TargetKeptBack();
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        throw shell::Failure(input.errorString());
    // A short name of its own beside the target: the target's name may already be as
    // long as the file system allows.
    QTemporaryFile output(QFileInfo(target).path() + QStringLiteral("/.ondavell-XXXXXX.part"));
    if (!output.open())
        throw shell::Failure(output.errorString());
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = input.read(buffer.data(), buffer.size());
        if (got < 0)
            throw shell::Failure(input.errorString());
        if (got == 0)
            break;
        if (output.write(buffer.constData(), got) != got)
            throw shell::Failure(output.errorString());
    }
    // On disk before it takes the target's name, so a crash never leaves a short file.
    if (!output.flush() || ::fsync(output.handle()) != 0)
        throw shell::Failure(output.errorString());
    output.setPermissions(permissionsFor(target));
    // rename(2) replaces an existing target in one step.
    if (std::rename(QFile::encodeName(output.fileName()).constData(),
                    QFile::encodeName(target).constData()) != 0)
        throw shell::Failure(QString::fromLocal8Bit(std::strerror(errno)));
    output.setAutoRemove(false);
}

} // namespace results
