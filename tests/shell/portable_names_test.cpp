// The names a save gives a file or folder where it is written, and how the kernel is
// asked which file system holds a folder.

#include "platform/file_systems.h"
#include "shell/portable_names.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(PortableNames, WindowsNamesLoseRefusedCharactersTrailingDotsAndDeviceNames) {
    const shell::NameRule windows = shell::NameRule::windows();
    const QList<std::pair<QString, QString>> made = {
        {QStringLiteral("AC:DC? \"Live\" <1979> *|\\.mp3"),
         QStringLiteral("AC_DC_ _Live_ _1979_ ___.mp3")},
        {QStringLiteral("tab\there\x01.mp3"), QStringLiteral("tab_here_.mp3")},
        {QStringLiteral("CON.mp3"), QStringLiteral("CON_.mp3")},
        {QStringLiteral("lpt9.live.mp3"), QStringLiteral("lpt9_.live.mp3")},
        {QStringLiteral("Console.mp3"), QStringLiteral("Console.mp3")},
        {QStringLiteral("COM10.mp3"), QStringLiteral("COM10.mp3")},
    };
    for (const auto& [wanted, expected] : made)
        EXPECT_EQ(windows.fileName(wanted), expected) << wanted.toStdString();
    // Folders: trailing dots and spaces go, a name of nothing but them keeps a mark.
    EXPECT_EQ(windows.folderPath(QStringLiteral("Mr. Bungle/Vol. 2. . /.../aux")),
              QStringLiteral("Mr. Bungle/Vol. 2/_/aux_"));
    // On Linux file systems every character stays.
    EXPECT_EQ(shell::NameRule::posix().fileName(QStringLiteral("a:b?.mp3")),
              QStringLiteral("a:b?.mp3"));
    EXPECT_EQ(shell::NameRule::posix().folderPath(QStringLiteral("Vol. 2.")),
              QStringLiteral("Vol. 2."));
}

TEST(PortableNames, LengthsAreCountedAsEachFileSystemCountsThemAndTheExtensionStays) {
    // 200 characters of two UTF-8 bytes each: 400 bytes, but 200 UTF-16 units.
    const QString wide = QString(200, QChar(0xE9)) + QStringLiteral(".mp3");
    EXPECT_EQ(shell::NameRule::windows().fileName(wide), wide);
    EXPECT_EQ(shell::NameRule::posix().fileName(wide),
              QString(125, QChar(0xE9)) + QStringLiteral(".mp3"));
    // Names made portable for a Linux file system still fit it in bytes.
    const shell::NameRule safe =
        shell::NameRule::forFolder(QStringLiteral("/"), platform::kernelFileSystems(), true);
    EXPECT_TRUE(safe.portable());
    EXPECT_EQ(safe.fileName(QStringLiteral("a:") + wide),
              QStringLiteral("a_") + QString(124, QChar(0xE9)) + QStringLiteral(".mp3"));
    const QString longest = QString(251, QLatin1Char('x')) + QStringLiteral(".mp3");
    EXPECT_EQ(shell::NameRule::windows().numbered(longest, 2),
              QString(247, QLatin1Char('x')) + QStringLiteral(" (2).mp3"));
    // A name shortened to end in spaces loses them there.
    EXPECT_EQ(shell::NameRule::windows().fileName(QString(252, QLatin1Char('x')) +
                                                  QStringLiteral("   yyy")),
              QString(252, QLatin1Char('x')));
    // Letter case alone makes no other name there.
    EXPECT_EQ(shell::NameRule::windows().key(QStringLiteral("Song.MP3")),
              shell::NameRule::windows().key(QStringLiteral("song.mp3")));
    EXPECT_NE(shell::NameRule::posix().key(QStringLiteral("Song.MP3")),
              shell::NameRule::posix().key(QStringLiteral("song.mp3")));
}

TEST(FileSystems, TheMountTableNamesTheTypeOfADeviceAndFuseFatMountsCount) {
    const QByteArray table =
        "22 27 0:21 / /proc rw,relatime - proc proc rw\n"
        "46 27 7:0 / /media/card rw,nosuid shared:5 - fuseblk /dev/loop0 rw,user_id=0\n"
        "47 27 8:17 / /media/stick rw - vfat /dev/sdb1 rw,fmask=0022\n"
        "48 27 0:50 / /home/me/sshfs rw - fuse.sshfs fatima@host: rw\n"
        "49 27 0:51 / /media/old rw - fuse.fusefat fusefat rw,user_id=0\n";
    using platform::Mount;
    const auto windows = [](const char* type, const char* source) {
        return platform::windowsFamilyMount(Mount{type, source});
    };
    EXPECT_EQ(platform::mountOf(table, 7, 0).type, QByteArray("fuseblk"));
    EXPECT_EQ(platform::mountOf(table, 8, 17).source, QByteArray("/dev/sdb1"));
    EXPECT_EQ(platform::mountOf(table, 9, 9).type, QByteArray());
    EXPECT_TRUE(platform::windowsFamilyMount(platform::mountOf(table, 0, 51)));
    EXPECT_FALSE(platform::windowsFamilyMount(platform::mountOf(table, 0, 50)));
    EXPECT_TRUE(windows("fuseblk", "/dev/sdc1"));
    EXPECT_TRUE(windows("exfat", "/dev/sdc1"));
    // FUSE programs name the family in their type or their source.
    EXPECT_TRUE(windows("fuse.exfat", "/dev/sdc1"));
    EXPECT_TRUE(windows("fuse.ntfs-3g", "/dev/sdc1"));
    EXPECT_TRUE(windows("fuse.lowntfs-3g", "/dev/sdc1"));
    EXPECT_TRUE(windows("fuse.mount", "/home/me/FAT32.img"));
    EXPECT_FALSE(windows("fuse.sshfs", "me@fathost:"));
    // Only FUSE mounts are judged by their source.
    EXPECT_FALSE(windows("ext4", "/dev/mapper/fat"));
    EXPECT_TRUE(platform::windowsFamilyMagic(0x4d44));
    EXPECT_FALSE(platform::windowsFamilyMagic(0xEF53)); // ext4
    // A folder that does not exist yet is asked about through its parent.
    EXPECT_EQ(platform::kernelFileSystems().namesAt(QStringLiteral("/proc/no/such/folder")),
              platform::NameFamily::Unix);
}

} // namespace
