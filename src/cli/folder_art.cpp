#include "cli/folder_art.h"
#include "convert/cover_art.h"
#include "results/file_copy.h"
#include "shell/failure.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace cli {

FolderArt::FolderArt(int artSize, bool update, Failed failed)
    : artSize_(artSize), update_(update), failed_(std::move(failed)) {}

void FolderArt::copyBeside(const QString& sourceFolder, const QString& targetFolder) {
    if (sourceOf_.contains(targetFolder))
        return;
    sourceOf_.insert(targetFolder, sourceFolder);
    for (const QString& picture : convert::folderArtFiles(sourceFolder)) {
        const QString target = targetFolder + QLatin1Char('/') + QFileInfo(picture).fileName();
        try {
            copyOne(picture, target);
        } catch (...) {
            failed_(target, shell::describeCurrentException() + QStringLiteral("; not copied"));
        }
    }
}

void FolderArt::copyOne(const QString& picture, const QString& target) {
    // Converting into the library itself: the picture is its own target.
    if (results::SourceFiles({picture}).includes(target))
        return;
    const QFileInfo made(target);
    if (update_ && made.isFile() && made.lastModified() >= QFileInfo(picture).lastModified())
        return;
    QFile file(picture);
    if (!file.open(QIODevice::ReadOnly))
        throw shell::Failure(file.errorString());
    const QByteArray bytes = file.readAll();
    const convert::Picture fitted = convert::fittedPicture(bytes, artSize_);
    if (fitted.bytes == bytes) {
        results::copyFileReplacing(picture, target);
        return;
    }
    QTemporaryFile scaled;
    if (!scaled.open() || scaled.write(fitted.bytes) != fitted.bytes.size() || !scaled.flush())
        throw shell::Failure(scaled.errorString());
    results::copyFileReplacing(scaled.fileName(), target);
}

} // namespace cli
