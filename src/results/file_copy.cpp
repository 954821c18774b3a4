#include "results/file_copy.h"
#include "results/part_files.h"
#include "shell/failure.h"
#include "shell/owned_descriptor.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace results {

namespace {

// A replaced file keeps its own permissions when it is a regular file of the user's.
// Anything else at the name (a link, perhaps a neighbour's in a shared folder, or a
// file of someone else) lends nothing: the copy gets the user's default.
mode_t modeFor(int folder, const QByteArray& name) {
    struct stat existing {};
    if (::fstatat(folder, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(existing.st_mode) && existing.st_uid == ::getuid())
        return existing.st_mode & 07777;
    // The process's umask can only be read by setting it; read it once.
    static const mode_t mask = [] {
        const mode_t current = ::umask(0);
        ::umask(current);
        return current;
    }();
    return 0666 & ~mask;
}

// The answers of a file system that has no modes to set: not implemented (FUSE), not
// supported (EOPNOTSUPP is the same number), or not permitted (vfat, for modes it
// cannot hold).
bool keepsNoModes(int number) {
    return number == ENOSYS || number == ENOTSUP || number == EPERM;
}

// Writes all of `bytes`, or raises the system's reason ("No space left on device").
void writeAll(int descriptor, const char* bytes, qint64 size) {
    while (size > 0) {
        const ssize_t done = ::write(descriptor, bytes, size_t(size));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            throw shell::SystemFailure(done < 0 ? errno : ENOSPC);
        bytes += done;
        size -= done;
    }
}

// A file the user made read-only is theirs to keep. Its owner's write bit decides, so
// the answer is the same for root, who may write anything, as for everyone else; a
// file that the user may not write by its modes is refused too.
bool writeProtected(int folder, const QByteArray& name) {
    struct stat status {};
    if (::fstatat(folder, name.constData(), &status, 0) != 0)
        return false; // nothing there to protect
    return (status.st_mode & S_IWUSR) == 0 || ::faccessat(folder, name.constData(), W_OK, 0) != 0;
}

// The folder a target path names, open for as long as this lives; -1 when it cannot
// be opened, with errno saying why.
class FolderOf {
  public:
    explicit FolderOf(const QString& target)
        : name_(QFileInfo(target).fileName()),
          descriptor_(::open(QFile::encodeName(QFileInfo(target).path()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    int descriptor() const { return descriptor_.descriptor(); }
    const QString& name() const { return name_; }

  private:
    QString name_;
    shell::OwnedDescriptor descriptor_;
};

} // namespace

void copyFileReplacing(const QString& source, const QString& target) {
    const FolderOf folder(target);
    if (folder.descriptor() < 0)
        throw shell::SystemFailure(errno);
    copyFileReplacingAt(source, folder.descriptor(), folder.name());
}

void copyFileReplacingAt(const QString& source, int folder, const QString& name) {
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        throw shell::Failure(input.errorString());
    copyOpenFileReplacingAt(input.handle(), folder, name);
}

void copyOpenFileReplacingAt(int source, int folder, const QString& name) {
    const QByteArray encodedName = QFile::encodeName(name);
    if (writeProtected(folder, encodedName))
        throw TargetKeptBack();
    removeAbandonedParts(folder);
    // A short name of its own beside the target: the target's name may already be as
    // long as the file system allows, and its path as long as the system takes.
    PartFile output(folder);
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(source, buffer.data(), size_t(buffer.size()), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw shell::SystemFailure(errno);
        if (got == 0)
            break;
        at += got;
        writeAll(output.handle(), buffer.constData(), got);
    }
    // On disk before it takes the target's name, so a crash never leaves a short file.
    if (::fsync(output.handle()) != 0)
        throw shell::SystemFailure(errno);
    // A copy is readable by no more people than what it copies.
    struct stat copied {};
    const mode_t unreadable = ::fstat(source, &copied) == 0 ? 0444 & ~copied.st_mode : 0444;
    // FAT through FUSE (fusefat) and other devices keep no modes and refuse to be asked;
    // the copy then has what the device gives every file, as cp's copy would.
    if (::fchmod(output.handle(), modeFor(folder, encodedName) & ~unreadable) != 0 &&
        !keepsNoModes(errno))
        throw shell::SystemFailure(errno);
    output.replace(encodedName);
}

SourceFiles::SourceFiles(const QStringList& paths) {
    for (const QString& path : paths)
        add(path);
}

SystemName::SystemName(const QString& path) {
    const auto plain = [](QChar c) { return c.unicode() != 0 && c.unicode() < 0x80; };
    if (path.size() >= qsizetype(sizeof plain_) ||
        !std::all_of(path.cbegin(), path.cend(), plain)) {
        encoded_ = QFile::encodeName(path);
        return;
    }
    std::transform(path.cbegin(), path.cend(), plain_, [](QChar c) { return char(c.unicode()); });
    plain_[path.size()] = '\0';
}

SourceLook SourceLook::at(const QString& path) {
    const SystemName encoded(path);
    SourceLook look;
    if (::lstat(encoded.data(), &look.status) != 0)
        return look;
    look.named = true;
    look.namedDevice = look.status.st_dev;
    look.namedInode = look.status.st_ino;
    look.isLink = S_ISLNK(look.status.st_mode);
    look.reached = !look.isLink || ::stat(encoded.data(), &look.status) == 0;
    return look;
}

void SourceFiles::add(const SourceLook& look) {
    // Both the name itself and, for a link, the file it leads to.
    if (look.named)
        identities_.append({look.namedDevice, look.namedInode});
    if (look.isLink && look.reached)
        identities_.append({look.status.st_dev, look.status.st_ino});
}

bool SourceFiles::includes(const QString& target) const {
    const FolderOf folder(target);
    return folder.descriptor() >= 0 && includesAt(folder.descriptor(), folder.name());
}

bool SourceFiles::includesAt(int folder, const QString& name) const {
    struct stat status {};
    if (::fstatat(folder, QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return std::any_of(identities_.begin(), identities_.end(), [&](const Identity& source) {
        return source.device == status.st_dev && source.inode == status.st_ino;
    });
}

} // namespace results
