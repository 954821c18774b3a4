#include "cli/bookkeeping_file.h"
#include "convert/run_log.h"
#include "shell/failure.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

constexpr qint64 kToldAfterMs = 2000;
constexpr long kTryEveryNs = 50 * 1000 * 1000;

// Termination signals held back while the lock is waited for, so that each one is
// either taken by the wait or left for the program as it was.
class HeldSignals {
  public:
    HeldSignals() {
        sigemptyset(&set_);
        for (const int number : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&set_, number);
        ::pthread_sigmask(SIG_BLOCK, &set_, &before_);
    }
    ~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    // A termination signal that came within `nanoseconds`, or 0.
    int waitFor(long nanoseconds) const {
        const timespec timeout{0, nanoseconds};
        const int number = ::sigtimedwait(&set_, nullptr, &timeout);
        return number > 0 ? number : 0;
    }

  private:
    sigset_t set_{};
    sigset_t before_{};
};

// The lock file of the folder `folder` in the user's own lock folder, which nobody else
// may enter; nothing (-1) when there is no such folder.
shell::OwnedDescriptor privateLockFile(int folder) {
    struct stat output {};
    const QString state = convert::RunLog::defaultFolder();
    if (::fstat(folder, &output) != 0 || !QDir().mkpath(state))
        return shell::OwnedDescriptor();
    const shell::OwnedDescriptor base(
        ::open(QFile::encodeName(state).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (base.descriptor() < 0)
        return shell::OwnedDescriptor();
    ::mkdirat(base.descriptor(), "locks", 0700);
    const shell::OwnedDescriptor locks(
        ::openat(base.descriptor(), "locks", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (locks.descriptor() < 0 || ::fstat(locks.descriptor(), &status) != 0 ||
        status.st_uid != ::geteuid() || (status.st_mode & 077) != 0)
        return shell::OwnedDescriptor();
    const QByteArray name = QByteArray::number(quint64(output.st_dev)) + '-' +
                            QByteArray::number(quint64(output.st_ino));
    shell::OwnedDescriptor file(::openat(locks.descriptor(), name.constData(),
                                         O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC,
                                         0600));
    if (file.descriptor() < 0 || ::fstat(file.descriptor(), &status) != 0 ||
        !S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
        return shell::OwnedDescriptor();
    return file;
}

} // namespace

QString refusedFileReason(const QString& shown, const QString& what) {
    return QStringLiteral("'%1' is not a regular file of the user's own; %2").arg(shown, what);
}

shell::OwnedDescriptor openBookkeepingFile(int folder, const QString& name, int flags,
                                           const QString& shown, const QString& what) {
    shell::OwnedDescriptor file(::openat(folder, QFile::encodeName(name).constData(),
                                         flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.descriptor() < 0) {
        // A link (ELOOP) or a FIFO without a reader (ENXIO) is something else at the name.
        if (errno == ELOOP || errno == ENXIO)
            throw shell::Failure(refusedFileReason(shown, what));
        if (errno != ENOENT)
            throw systemFailure(shown);
        return file;
    }
    struct stat status {};
    if (::fstat(file.descriptor(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid())
        throw shell::Failure(refusedFileReason(shown, what));
    return file;
}

ManifestLock::ManifestLock(int folder, const QString& shownFolder, int how,
                           const std::function<void(const QString&)>& waiting) {
    file_ = privateLockFile(folder);
    if (file_.descriptor() < 0)
        file_ = shell::OwnedDescriptor(::dup(folder));
    const QString shown = QStringLiteral("the manifest of '%1'").arg(shownFolder);
    if (file_.descriptor() < 0)
        throw systemFailure(QStringLiteral("locking ") + shown);
    QElapsedTimer waited;
    waited.start();
    bool told = false;
    const HeldSignals held;
    while (::flock(file_.descriptor(), how | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            throw systemFailure(QStringLiteral("locking ") + shown);
        if (const int number = held.waitFor(kTryEveryNs)) {
            // Raised again: once the signals are let through, the program ends by it.
            ::raise(number);
            throw WaitInterrupted{number};
        }
        if (!told && waited.elapsed() >= kToldAfterMs) {
            told = true;
            waiting(
                QStringLiteral("waiting for the lock on %1, which another run holds").arg(shown));
        }
    }
}

shell::Failure systemFailure(const QString& shown) {
    return shell::Failure(shown + QStringLiteral(": ") +
                          QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace cli
