/*
 * Mounts a throwaway card image for tests by running an inline shell script through runTool and
 * reading the one line it prints: "mounted", or the reason it failed, which is kept for the skip
 * message. The constructor makes, formats and mounts a new image. remount unmounts and mounts the
 * same image again without formatting it, so its files stay.
 */
#include "support/exfat_mount.h"
#include "support/test_env.h"

#include <QStringList>

namespace testenv {

namespace {

// Prints "mounted" or the reason it could not; the loop device is let go at once and
// goes away with the mount.
const char* const kMountScript = R"(
image=$1 folder=$2 fresh=$3 kind=$4
mkdir -p "$folder" || { echo "no mount folder"; exit; }
if [ "$fresh" = 1 ]; then
    truncate -s 32M "$image" || { echo "no image file"; exit; }
    mkfs.$kind "$image" >/dev/null 2>&1 || { echo "mkfs.$kind failed or is missing"; exit; }
fi
if [ "$kind" = vfat ]; then
    fusefat -o rw+ "$image" "$folder" >/dev/null 2>&1 && echo mounted ||
        echo "fusefat is missing or would not mount it"
    exit
fi
mount -t exfat -o loop "$image" "$folder" 2>/dev/null && { echo mounted; exit; }
device=$(losetup -f --show "$image" 2>&1) || { echo "no loop device: $device"; exit; }
if mount.exfat-fuse "$device" "$folder" >/dev/null 2>&1; then
    losetup -d "$device"; echo mounted
else
    losetup -d "$device"; echo "neither the kernel's exfat nor exfat-fuse would mount it"
fi
)";

} // namespace

CardMount::CardMount(Kind kind) : kind_(kind) {
    // Each card gets its own numbered folder below the run folder, holding both the image and the
    // mount point.
    const QString place = freshFolder(QStringLiteral("card"));
    image_ = place + QStringLiteral("/card.img");
    folder_ = place + QStringLiteral("/card");
    mount(true);
}

CardMount::~CardMount() {
    if (mounted_)
        runTool(QStringLiteral("umount"), {folder_});
}

bool CardMount::mount(bool fresh) {
    // The extra "sh" fills $0 of the inline script, so the image, folder, fresh flag and kind
    // arrive as $1 to $4; the script gets two minutes.
    const QString said =
        QString::fromUtf8(
            runTool(QStringLiteral("sh"),
                    {QStringLiteral("-c"), QLatin1String(kMountScript), QStringLiteral("sh"),
                     image_, folder_, fresh ? QStringLiteral("1") : QStringLiteral("0"),
                     kind_ == Kind::Exfat ? QStringLiteral("exfat") : QStringLiteral("vfat")},
                    120000))
            .trimmed();
    mounted_ = said == QStringLiteral("mounted");
    // An empty answer means runTool timed out or the shell printed nothing, so the script is taken
    // not to have run.
    if (!mounted_)
        reason_ = said.isEmpty() ? QStringLiteral("the mount script did not run") : said;
    return mounted_;
}

bool CardMount::remount() {
    if (mounted_)
        runTool(QStringLiteral("umount"), {folder_});
    return mount(false);
}

} // namespace testenv
