/*
 * Lists what lies in and below a folder whose path may be too long to open by name.
 * flacFilesBelowLongPath opens the folder one path name at a time, starting from "/", and hands
 * the last open descriptor to a DeepWalk. DeepWalk::walk sorts each folder's entries into the
 * three lists of DeepFolders, then opens and walks each subfolder relative to its parent. The
 * entered_ set lasts for the whole walk, so a folder reached a second time is not listed again.
 */
#include "cli/deep_folders.h"
#include "shell/handed_files.h"
#include "shell/named_paths.h"

#include <QFile>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool isFlacName(const QString& name) {
    return name.endsWith(QStringLiteral(".flac"), Qt::CaseInsensitive);
}

class DeepWalk {
  public:
    DeepFolders found;

    // The recursion is as deep as `levelsLeft` allows, no deeper.
    void walk(int folder, const QString& path, int levelsLeft) {
        // A folder is known by its device and inode pair, so a folder reached again, through a
        // link for instance, adds nothing. A folder whose status cannot be taken is skipped.
        struct stat status {};
        if (::fstat(folder, &status) != 0 ||
            entered_.contains({quint64(status.st_dev), quint64(status.st_ino)}))
            return;
        entered_.insert({quint64(status.st_dev), quint64(status.st_ino)});
        // fdopendir takes over the descriptor it is given and closedir closes it, so it is given a
        // duplicate. The descriptor in `folder` stays open for the fstatat and openat calls below.
        // A failed duplicate gives -1, and fdopendir then answers null.
        DIR* listing = ::fdopendir(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
        if (!listing)
            return;
        QStringList subfolders;
        while (const dirent* entry = ::readdir(listing)) {
            const QString name = shell::nameFromBytes(QByteArray(entry->d_name));
            if (shell::isRefusedName(name) || name.startsWith(QLatin1Char('.')) ||
                name.startsWith(QLatin1Char('~')))
                continue;
            // The first look does not follow links, so shell::isOthersLink sees the entry itself.
            // Only for a link is the status then taken again, following it, so a link is sorted by
            // what it leads to.
            if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            const bool othersLink = shell::isOthersLink(status);
            if (S_ISLNK(status.st_mode) && ::fstatat(folder, entry->d_name, &status, 0) != 0)
                continue;
            const bool flacFile = S_ISREG(status.st_mode) && isFlacName(name);
            const QString below = path + QLatin1Char('/') + name;
            // Another user's link to a folder or a FLAC file is only reported, never walked or
            // counted. Such a link to anything else is dropped.
            if (othersLink && (S_ISDIR(status.st_mode) || flacFile))
                found.othersLinks << below;
            else if (othersLink)
                continue;
            else if (S_ISDIR(status.st_mode) && levelsLeft > 0)
                subfolders << name;
            else if (S_ISDIR(status.st_mode))
                found.tooDeep << below;
            else if (flacFile)
                found.files << below;
        }
        ::closedir(listing);
        // The listing is closed before any subfolder is entered, so no directory stream stays open
        // during the descent.
        for (const QString& name : std::as_const(subfolders)) {
            const int below = ::openat(folder, QFile::encodeName(name).constData(), kFolderFlags);
            if (below < 0)
                continue;
            // With `levelsLeft` 1, a subfolder is walked with 0. Its own subfolders then go to
            // tooDeep without being opened.
            walk(below, path + QLatin1Char('/') + name, levelsLeft - 1);
            ::close(below);
        }
    }

  private:
    QSet<QPair<quint64, quint64>> entered_;
};

} // namespace

DeepFolders flacFilesBelowLongPath(const QString& folder, int levelsLeft) {
    int current = ::open("/", kFolderFlags);
    // Each name is opened relative to the folder before it, so the system is never handed more
    // than one name. If any name fails to open, the loop stops and the result is empty.
    for (const QString& name : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (current < 0)
            break;
        const int next = ::openat(current, QFile::encodeName(name).constData(), kFolderFlags);
        ::close(current);
        current = next;
    }
    if (current < 0)
        return {};
    DeepWalk deep;
    deep.walk(current, folder, levelsLeft);
    ::close(current);
    return deep.found;
}

} // namespace cli
