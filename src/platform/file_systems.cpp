#include "platform/file_systems.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace platform {

namespace {

// From linux/magic.h and the kernel's ntfs3 driver.
constexpr long kMsdosMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011BAB0;
constexpr long kNtfsMagic = 0x5346544e;
constexpr long kNtfs3Magic = 0x7366746e;
constexpr long kFuseMagic = 0x65735546;

QByteArray readMountTable() {
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    // A virtual file: its size says nothing, so it is read to its end.
    return table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
}

} // namespace

bool windowsFamilyMagic(long magic) {
    return magic == kMsdosMagic || magic == kExfatMagic || magic == kNtfsMagic ||
           magic == kNtfs3Magic;
}

bool windowsFamilyType(const QByteArray& type) {
    static const QList<QByteArray> windows = {
        "vfat",    "msdos",      "exfat",        "ntfs",      "ntfs3",
        "fuseblk", "fuse.exfat", "fuse.ntfs-3g", "fuse.ntfs", "fuse.ntfs3"};
    return windows.contains(type);
}

QByteArray mountedType(const QByteArray& mountTable, unsigned major, unsigned minor) {
    const QByteArray device = QByteArray::number(major) + ':' + QByteArray::number(minor);
    for (const QByteArray& line : mountTable.split('\n')) {
        // id parent major:minor root point options [optional...] - type source options
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3 || fields[2] != device)
            continue;
        const qsizetype dash = fields.indexOf("-", 6);
        if (dash >= 0 && dash + 1 < fields.size())
            return fields[dash + 1];
    }
    return {};
}

NameFamily KernelFileSystems::namesAt(const QString& folder) const {
    QFileInfo existing(folder.isEmpty() ? QStringLiteral(".") : folder);
    while (!existing.exists() && !existing.isRoot() &&
           existing.absolutePath() != existing.absoluteFilePath())
        existing.setFile(existing.absolutePath());
    const QByteArray path = QFile::encodeName(existing.absoluteFilePath());
    struct statfs fileSystem {};
    if (::statfs(path.constData(), &fileSystem) != 0)
        return NameFamily::Unix;
    if (windowsFamilyMagic(long(fileSystem.f_type)))
        return NameFamily::Windows;
    if (long(fileSystem.f_type) != kFuseMagic)
        return NameFamily::Unix;
    // FUSE says nothing of what it serves; the mount table names it.
    struct stat status {};
    if (::stat(path.constData(), &status) != 0)
        return NameFamily::Unix;
    return windowsFamilyType(
               mountedType(readMountTable(), major(status.st_dev), minor(status.st_dev)))
               ? NameFamily::Windows
               : NameFamily::Unix;
}

const FileSystems& kernelFileSystems() {
    static const KernelFileSystems kernel;
    return kernel;
}

} // namespace platform
