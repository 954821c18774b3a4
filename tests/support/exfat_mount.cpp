#include "support/exfat_mount.h"
#include "support/test_env.h"

#include <QStringList>

namespace testenv {

namespace {

// Prints "mounted" or the reason it could not; the loop device is let go at once and
// goes away with the mount.
const char* const kMountScript = R"(
image=$1 folder=$2
mkdir -p "$folder" || { echo "no mount folder"; exit; }
truncate -s 32M "$image" || { echo "no image file"; exit; }
mkfs.exfat "$image" >/dev/null 2>&1 || { echo "mkfs.exfat failed or is missing"; exit; }
mount -t exfat -o loop "$image" "$folder" 2>/dev/null && { echo mounted; exit; }
device=$(losetup -f --show "$image" 2>&1) || { echo "no loop device: $device"; exit; }
if mount.exfat-fuse "$device" "$folder" >/dev/null 2>&1; then
    losetup -d "$device"; echo mounted
else
    losetup -d "$device"; echo "neither the kernel's exfat nor exfat-fuse would mount it"
fi
)";

} // namespace

ExfatMount::ExfatMount() {
    const QString place = freshFolder(QStringLiteral("exfat"));
    folder_ = place + QStringLiteral("/card");
    const QString said =
        QString::fromUtf8(
            runTool(QStringLiteral("sh"),
                    {QStringLiteral("-c"), QLatin1String(kMountScript), QStringLiteral("sh"),
                     place + QStringLiteral("/card.img"), folder_},
                    120000))
            .trimmed();
    mounted_ = said == QStringLiteral("mounted");
    if (!mounted_)
        reason_ = said.isEmpty() ? QStringLiteral("the mount script did not run") : said;
}

ExfatMount::~ExfatMount() {
    if (mounted_)
        runTool(QStringLiteral("umount"), {folder_});
}

} // namespace testenv
