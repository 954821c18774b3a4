#include "platform/file_systems.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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

// A word of a FUSE mount's type or source that names the family: "fusefat", "exfat",
// "vfat", "fat32", "ntfs", "lowntfs", "msdos". Whole words, so that a source such as
// "fatima@host:" says nothing.
bool namesWindowsFamily(const QByteArray& text) {
    static const QRegularExpression word(QStringLiteral("[a-z0-9]+"));
    static const QRegularExpression family(
        QStringLiteral("^([a-z]*fat(12|16|32)?|[a-z]*ntfs3?|msdos)$"));
    const QString lower = QString::fromUtf8(text).toLower();
    for (const QRegularExpressionMatch& found : word.globalMatch(lower))
        if (family.match(found.capturedView()).hasMatch())
            return true;
    return false;
}

} // namespace

bool windowsFamilyMagic(long magic) {
    return magic == kMsdosMagic || magic == kExfatMagic || magic == kNtfsMagic ||
           magic == kNtfs3Magic;
}

bool windowsFamilyMount(const Mount& mount) {
    static const QList<QByteArray> windows = {"vfat", "msdos", "exfat", "ntfs", "ntfs3", "fuseblk"};
    if (windows.contains(mount.type))
        return true;
    return mount.type.startsWith("fuse.") &&
           (namesWindowsFamily(mount.type.mid(5)) || namesWindowsFamily(mount.source));
}

Mount mountOf(const QByteArray& mountTable, unsigned major, unsigned minor) {
    const QByteArray device = QByteArray::number(major) + ':' + QByteArray::number(minor);
    for (const QByteArray& line : mountTable.split('\n')) {
        // id parent major:minor root point options [optional...] - type source options
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3 || fields[2] != device)
            continue;
        const qsizetype dash = fields.indexOf("-", 6);
        if (dash >= 0)
            return {fields.value(dash + 1), fields.value(dash + 2)};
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
    return windowsFamilyMount(mountOf(readMountTable(), major(status.st_dev), minor(status.st_dev)))
               ? NameFamily::Windows
               : NameFamily::Unix;
}

const FileSystems& kernelFileSystems() {
    static const KernelFileSystems kernel;
    return kernel;
}

} // namespace platform
