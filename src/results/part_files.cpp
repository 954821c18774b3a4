/*
 * Creates a uniquely named temporary file with owner-only permissions in a folder given as an open
 * descriptor, and holds an exclusive flock on it while it is open. The destructor deletes the file
 * unless replace() renamed it over its target. removeAbandonedParts scans a folder once per
 * process for names that carry a writer's process id, and deletes the files whose process is gone
 * and whose lock nobody holds.
 */
#include "results/part_files.h"
#include "shell/failure.h"

#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace results {

namespace {

const QByteArray kPrefix = QByteArrayLiteral(".ondavell-");
const QByteArray kSuffix = QByteArrayLiteral(".part");

QByteArray randomLetters(int count) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray made;
    for (int k = 0; k < count; ++k)
        made += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return made;
}

// The writer's process id from ".ondavell-<pid>-XXXXXX.part", or 0 for another name.
pid_t writerOf(const QByteArray& name) {
    if (!name.startsWith(kPrefix) || !name.endsWith(kSuffix))
        return 0;
    const QByteArray middle =
        name.mid(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    bool number = false;
    const pid_t pid = middle.left(middle.indexOf('-')).toInt(&number);
    return number && pid > 0 ? pid : 0;
}

bool processRuns(pid_t pid) {
    // Signal 0 only probes. EPERM means the process exists under another user, so only ESRCH
    // counts as gone.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// Nobody holds it: its lock is free (or the file system keeps no locks) and its writer
// no longer runs here. A writer on another machine holds its lock, where locks reach.
bool abandoned(int folder, const char* name, pid_t writer) {
    if (processRuns(writer))
        return false;
    // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOFOLLOW makes a symbolic link fail
    // to open, which counts as not abandoned.
    const int descriptor = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    // Only EWOULDBLOCK means another holder, and other flock errors count as unlocked. A lock
    // taken here is released by the close below.
    const bool locked = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    struct stat status {};
    const bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    ::close(descriptor);
    return regular && !locked;
}

bool firstVisit(int folder) {
    struct stat status {};
    if (::fstat(folder, &status) != 0)
        return false;
    static std::mutex guard;
    static QSet<QPair<quint64, quint64>> visited;
    const std::lock_guard lock(guard);
    // The key is device and inode, so a folder reached through different descriptors is still
    // scanned once. The mutex guards the shared static set.
    const QPair<quint64, quint64> identity(quint64(status.st_dev), quint64(status.st_ino));
    if (visited.contains(identity))
        return false;
    visited.insert(identity);
    return true;
}

} // namespace

PartFile::PartFile(int folder) : folder_(folder) {
    const QByteArray stem = kPrefix + QByteArray::number(::getpid()) + '-';
    for (int attempt = 0; attempt < 100; ++attempt) {
        name_ = stem + randomLetters(6) + kSuffix;
        descriptor_ = ::openat(folder_, name_.constData(),
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a name clash retries with fresh letters, up to 100 times. Any other error stops the
        // loop at once and is thrown below.
        if (descriptor_ >= 0 || errno != EEXIST)
            break;
    }
    if (descriptor_ < 0)
        throw shell::SystemFailure(errno);
    // Held until the file is closed; a file system without locks has the pid alone.
    ::flock(descriptor_, LOCK_EX | LOCK_NB);
}

PartFile::~PartFile() {
    // After replace() the name belongs to the target, so it must not be unlinked.
    if (!placed_)
        ::unlinkat(folder_, name_.constData(), 0);
    ::close(descriptor_);
}

void PartFile::replace(const QByteArray& name) {
    if (::renameat(folder_, name_.constData(), folder_, name.constData()) != 0)
        throw shell::SystemFailure(errno);
    placed_ = true;
}

void removeAbandonedParts(int folder) {
    if (!firstVisit(folder))
        return;
    // A separate descriptor for "." is used because closedir closes the descriptor that fdopendir
    // takes, and the caller's folder descriptor has to stay open.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR* listing = ::fdopendir(listed);
    if (!listing) {
        ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const pid_t writer = writerOf(QByteArray(entry->d_name));
        if (writer != 0 && abandoned(folder, entry->d_name, writer))
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(listing);
}

} // namespace results
