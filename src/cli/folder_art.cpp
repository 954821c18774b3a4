#include "cli/folder_art.h"
#include "convert/cover_art.h"
#include "results/file_copy.h"
#include "shell/failure.h"
#include "shell/handed_files.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

namespace cli {

FolderArt::FolderArt(int artSize, bool update, QString appFolder, Failed failed)
    : artSize_(artSize), update_(update), appFolder_(std::move(appFolder)),
      failed_(std::move(failed)) {}

namespace {

// Whether the folder may hold album art: a picture by its name's ending (the full look-up
// then decides), or a disc folder ("CD 1"), whose art may be in the folder above. One
// pass over the names as the system gives them, without sorting or decoding them, so that
// the many folders without art cost little.
bool mayHoldArt(const QString& folder) {
    const QStringView name = QStringView(folder).mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.startsWith(QLatin1StringView("cd"), Qt::CaseInsensitive) ||
        name.startsWith(QLatin1StringView("dis"), Qt::CaseInsensitive))
        return true;
    DIR* listing = ::opendir(QFile::encodeName(folder).constData());
    if (!listing)
        return true; // the full look-up tells why, if it must
    bool picture = false;
    while (const dirent* entry = picture ? nullptr : ::readdir(listing)) {
        const char* dot = std::strrchr(entry->d_name, '.');
        picture = dot && (::strcasecmp(dot, ".jpg") == 0 || ::strcasecmp(dot, ".jpeg") == 0 ||
                          ::strcasecmp(dot, ".png") == 0);
    }
    ::closedir(listing);
    return picture;
}

} // namespace

void FolderArt::copyBeside(const QString& sourceFolder, int folder, const QString& targetFolder) {
    if (sourceOf_.contains(targetFolder))
        return;
    sourceOf_.insert(targetFolder, sourceFolder);
    if (!mayHoldArt(sourceFolder))
        return;
    QStringList othersLinks;
    const QStringList pictures = convert::albumArtFiles(sourceFolder, &othersLinks);
    for (const QString& link : std::as_const(othersLinks))
        failed_(targetFolder + QLatin1Char('/') + QFileInfo(link).fileName(),
                shell::kOthersLink + QStringLiteral("; not copied"));
    for (const QString& picture : pictures) {
        const QString name = QFileInfo(picture).fileName();
        try {
            copyOne(picture, folder, name);
        } catch (...) {
            failed_(targetFolder + QLatin1Char('/') + name,
                    shell::describeCurrentException() + QStringLiteral("; not copied"));
        }
    }
}

void FolderArt::copyOne(const QString& picture, int folder, const QString& name) {
    // Converting into the library itself: the picture is its own target.
    if (results::SourceFiles({picture}).includesAt(folder, name))
        return;
    struct stat made {};
    if (update_ &&
        ::fstatat(folder, QFile::encodeName(name).constData(), &made, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(made.st_mode) &&
        made.st_mtime >= QFileInfo(picture).lastModified().toSecsSinceEpoch())
        return;
    // What is copied is what was read and checked through the open file, never the name
    // again: a link swapped in meanwhile leads nowhere.
    const convert::PictureFile file = convert::readPictureFile(picture);
    if (!file.problem.isEmpty())
        throw shell::Failure(file.problem);
    const convert::Picture fitted = convert::fittedPicture(file.bytes, artSize_, appFolder_);
    if (fitted.format.isEmpty())
        throw shell::Failure(fitted.problem);
    QTemporaryFile copy;
    // Readable by no more people than the picture: the copy keeps that limit.
    if (!copy.open() || ::fchmod(copy.handle(), 0600 | (file.mode & 0044)) != 0 ||
        copy.write(fitted.bytes) != fitted.bytes.size() || !copy.flush())
        throw shell::Failure(copy.errorString());
    results::copyFileReplacingAt(copy.fileName(), folder, name);
}
} // namespace cli
