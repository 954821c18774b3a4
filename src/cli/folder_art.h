#pragma once
// Album art beside the MP3 files: with -r, the art files of a source folder (cover.jpg,
// folder.png ...) are copied into the folder its MP3 files go to, made to fit
// --art-size when they are larger.

#include <QHash>
#include <QString>
#include <functional>

namespace cli {

class FolderArt {
  public:
    // Hears each art file that could not be copied, as its target path, and why.
    using Failed = std::function<void(const QString& target, const QString& reason)>;

    // `artSize` 0 copies every picture as it is; with `update` a copy that is not older
    // than its picture stays. Pictures are scaled with the module of `appFolder`.
    FolderArt(int artSize, bool update, QString appFolder, Failed failed);

    // Copies the art of `sourceFolder` into the open folder `folder` (whose path is
    // `targetFolder`) the first time the target folder comes. The art of one source
    // folder only goes into a target folder: a later source folder saved there brings none.
    void copyBeside(const QString& sourceFolder, int folder, const QString& targetFolder);

    // Whether the target folder has come already (its art copied or not).
    bool came(const QString& targetFolder) const { return sourceOf_.contains(targetFolder); }

  private:
    void copyOne(const QString& picture, int folder, const QString& name);

    int artSize_;
    bool update_;
    QString appFolder_;
    Failed failed_;
    QHash<QString, QString> sourceOf_; // target folder -> the source folder whose art it has
};

} // namespace cli
