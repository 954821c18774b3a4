/*
 * Opens handed-over files for reading without following another user's links. A first open refuses
 * any link; on ELOOP the link is checked with lstat, opened again with following, and checked
 * again. A failure comes back as a HandedFile that carries only its reason.
 */
#include "shell/handed_files.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace shell {

namespace {

constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

HandedFile refused(QString why) {
    HandedFile handed;
    handed.whyNot = std::move(why);
    return handed;
}

QString systemReason(int number) {
    return QString::fromLocal8Bit(std::strerror(number));
}

} // namespace

bool isOthersLink(const struct stat& status) {
    // geteuid rather than getuid: the owner is compared with the effective user that the opens run
    // as.
    return S_ISLNK(status.st_mode) && status.st_uid != ::geteuid();
}

bool pathIsOthersLink(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && isOthersLink(status);
}

HandedFile openHandedFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    int opened = ::open(name.constData(), kReadFlags | O_NOFOLLOW);
    // ELOOP under O_NOFOLLOW means the last part is a link; any other error falls through to the
    // system's reason.
    if (opened < 0 && errno == ELOOP) {
        struct stat before {};
        if (::lstat(name.constData(), &before) != 0)
            return refused(systemReason(errno));
        if (isOthersLink(before))
            return refused(kOthersLink);
        opened = ::open(name.constData(), kReadFlags);
        struct stat after {};
        // The link that was followed must be the one that was checked.
        if (opened >= 0 &&
            (::lstat(name.constData(), &after) != 0 || after.st_ino != before.st_ino ||
             after.st_dev != before.st_dev || after.st_uid != before.st_uid)) {
            ::close(opened);
            return refused(QStringLiteral("changed while it was opened"));
        }
    }
    if (opened < 0)
        return refused(systemReason(errno));
    HandedFile handed;
    handed.file = OwnedDescriptor(opened);
    // The kind is checked on the open descriptor, the very object that would be read, not on the
    // path.
    if (::fstat(opened, &handed.status) != 0 || !S_ISREG(handed.status.st_mode))
        return refused(QStringLiteral("not a regular file"));
    return handed;
}

} // namespace shell
