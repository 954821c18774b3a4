#include "cli/output_tree.h"
#include "shell/failure.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace cli {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

[[noreturn]] void failWithSystemReason(int number) {
    throw shell::SystemFailure(number);
}

struct stat linkStatus(int parent, const QByteArray& name) {
    struct stat status {};
    if (::fstatat(parent, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        failWithSystemReason(errno);
    return status;
}

// Opens the folder `name` in `parent`, made when missing. A link is followed only when
// the user owns it; `shown` names the way so far for the message.
int openOneBelow(int parent, const QByteArray& name, const QString& shown, bool make) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int opened = ::openat(parent, name.constData(), kFolderFlags | O_NOFOLLOW);
        if (opened >= 0)
            return opened;
        if (errno != ENOENT || !make)
            break;
        // Another run may make it meanwhile; then it is opened as found.
        if (::mkdirat(parent, name.constData(), 0777) != 0 && errno != EEXIST)
            failWithSystemReason(errno);
    }
    const int reason = errno;
    const struct stat before = linkStatus(parent, name);
    if (!S_ISLNK(before.st_mode))
        failWithSystemReason(reason);
    if (before.st_uid != ::geteuid())
        throw shell::Failure(QStringLiteral("'%1' is a link of another user's").arg(shown));
    const int opened = ::openat(parent, name.constData(), kFolderFlags);
    if (opened < 0)
        failWithSystemReason(errno);
    // The link that was followed must be the one that was checked.
    const struct stat after = linkStatus(parent, name);
    if (after.st_ino != before.st_ino || after.st_dev != before.st_dev ||
        after.st_uid != before.st_uid) {
        ::close(opened);
        throw shell::Failure(QStringLiteral("'%1' changed while it was opened").arg(shown));
    }
    return opened;
}

} // namespace

OpenFolder OutputTree::open(const QString& below) const {
    return walk(below, true);
}

bool OutputTree::reaches(const QString& below) const {
    try {
        return walk(below, false).descriptor() >= 0;
    } catch (const shell::Failure&) {
        return false;
    }
}

OpenFolder OutputTree::walk(const QString& below, bool make) const {
    // The output folder is the user's own choice, links and all.
    OpenFolder current(::open(QFile::encodeName(outputFolder_).constData(), kFolderFlags));
    if (current.descriptor() < 0)
        failWithSystemReason(errno);
    // A card taken away may leave its mount point behind: what is found there then is
    // another device, which is no place for the rest of the run.
    struct stat root {};
    if (::fstat(current.descriptor(), &root) != 0)
        failWithSystemReason(errno);
    if (!rootDevice_)
        rootDevice_ = root.st_dev;
    else if (*rootDevice_ != root.st_dev)
        failWithSystemReason(ENODEV);
    QString shown;
    for (const QString& name : below.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (name == QStringLiteral("."))
            continue;
        shown += (shown.isEmpty() ? QString() : QStringLiteral("/")) + name;
        if (name == QStringLiteral(".."))
            throw shell::Failure(QStringLiteral("'%1' leads out of the output folder").arg(shown));
        current =
            OpenFolder(openOneBelow(current.descriptor(), QFile::encodeName(name), shown, make));
    }
    return current;
}

} // namespace cli
