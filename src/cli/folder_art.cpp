#include "cli/folder_art.h"
#include "convert/cover_art.h"
#include "results/file_copy.h"
#include "shell/failure.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <fcntl.h>
#include <sys/stat.h>

namespace cli {

FolderArt::FolderArt(int artSize, bool update, QString appFolder, Failed failed)
    : artSize_(artSize), update_(update), appFolder_(std::move(appFolder)),
      failed_(std::move(failed)) {}

void FolderArt::copyBeside(const QString& sourceFolder, int folder, const QString& targetFolder) {
    if (sourceOf_.contains(targetFolder))
        return;
    sourceOf_.insert(targetFolder, sourceFolder);
    for (const QString& picture : convert::albumArtFiles(sourceFolder)) {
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
    QFile file(picture);
    if (!file.open(QIODevice::ReadOnly))
        throw shell::Failure(file.errorString());
    const QByteArray bytes = file.readAll();
    const convert::Picture fitted = convert::fittedPicture(bytes, artSize_, appFolder_);
    if (fitted.bytes == bytes) {
        results::copyFileReplacingAt(picture, folder, name);
        return;
    }
    QTemporaryFile scaled;
    if (!scaled.open() || scaled.write(fitted.bytes) != fitted.bytes.size() || !scaled.flush())
        throw shell::Failure(scaled.errorString());
    results::copyFileReplacingAt(scaled.fileName(), folder, name);
}

} // namespace cli
