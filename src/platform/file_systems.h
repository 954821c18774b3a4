#pragma once
// Which file system holds a folder, as far as names go: FAT, exFAT and NTFS take fewer
// characters than Linux file systems, count a name's length in UTF-16 units and ignore
// letter case. The kernel is asked (statfs and the mount table) behind a small
// interface, so tests can say what they like.

#include <QByteArray>
#include <QString>

namespace platform {

enum class NameFamily { Unix, Windows };

class FileSystems {
  public:
    virtual ~FileSystems() = default;
    // The names `folder` takes; a folder that does not exist yet is asked about through
    // its nearest existing parent.
    virtual NameFamily namesAt(const QString& folder) const = 0;
};

// Asks the kernel.
class KernelFileSystems : public FileSystems {
  public:
    NameFamily namesAt(const QString& folder) const override;
};

const FileSystems& kernelFileSystems();

// A line of the mount table: its file system type ("vfat", "fuse.fusefat") and what is
// mounted (a device, an image, or a name a FUSE program gives).
struct Mount {
    QByteArray type;
    QByteArray source;
};

// The mount a mount table (/proc/self/mountinfo) gives the device `major:minor`; empty
// when it lists no such device.
Mount mountOf(const QByteArray& mountTable, unsigned major, unsigned minor);

// Whether a statfs type number, or a mount, is one of the Windows family. exfat-fuse and
// ntfs-3g both mount as "fuseblk"; other FUSE programs (fusefat mounts as
// "fuse.fusefat") say it in their type's name or their source.
bool windowsFamilyMagic(long magic);
bool windowsFamilyMount(const Mount& mount);

} // namespace platform
