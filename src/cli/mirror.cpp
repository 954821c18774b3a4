#include "cli/mirror.h"
#include "cli/bookkeeping_file.h"
#include "convert/cover_art.h"
#include "shell/failure.h"
#include "shell/path_helpers.h"
#include "shell/visible_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

// The folder of a path below the output folder, "" for the output folder itself.
QString folderOf(const QString& relative) {
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relative.left(slash);
}

// A regular file or a folder of the user's own at `name` in the open `folder`, as it is.
std::optional<struct stat> ownAt(int folder, const QString& name) {
    struct stat status {};
    if (::fstatat(folder, QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        status.st_uid != ::geteuid())
        return std::nullopt;
    return status;
}

} // namespace

Mirror::Mirror(const Options& options, const shell::NameRule& names, Told refused, Told told)
    : outputFolder_(options.outputFolder), settings_(targetSettings(options)),
      deleteGone_(options.deleteGone), dryRun_(options.list),
      embedsFolderArt_(options.mp3.embedFolderArt), told_(told),
      manifest_(
          options.outputFolder, options.update || options.deleteGone,
          [names](const QString& target) { return names.key(target); }, std::move(refused),
          std::move(told)) {
    if (!deleteGone_ || !options.recurse)
        return;
    for (const QString& path : options.paths) {
        const QFileInfo named(path);
        if (!named.exists())
            missing_ << path;
        else if (named.isDir())
            libraries_.insert(named.canonicalFilePath(), false);
    }
}

QString Mirror::libraryOf(const Target& target) {
    // The source's path below its library is its key: what is left of the path is the
    // library. A source named by its absolute path belongs to none.
    const QString& key = target.key;
    const QString& source = target.source;
    const qsizetype cut = source.size() - key.size() - 1;
    if (key.isEmpty() || key.startsWith(QLatin1Char('/')) || cut < 0 ||
        source.at(cut) != QLatin1Char('/') || !source.endsWith(key))
        return {};
    // Sources come library by library: the last one is asked for most.
    const QStringView reachedView = QStringView(source).left(cut);
    if (lastLibrary_ && reachedView == lastLibrary_->first)
        return lastLibrary_->second;
    const QString reached = reachedView.toString();
    auto known = canonical_.constFind(reached);
    if (known == canonical_.constEnd()) {
        const QString canonical = QFileInfo(reached).canonicalFilePath();
        known = canonical_.insert(reached, canonical.isEmpty() ? reached : canonical);
    }
    lastLibrary_.emplace(reached, *known);
    return *known;
}

Mirror::Picture Mirror::pictureOf(const Target& target) {
    if (!embedsFolderArt_)
        return {};
    const QString folder = QFileInfo(target.source).absolutePath();
    // Sources come folder by folder: each folder's art is looked for once.
    if (!lastPicture_ || lastPicture_->first != folder) {
        Picture picture{convert::albumArtFiles(folder).value(0), {}};
        if (const std::optional<FileStamp> stamp = FileStamp::reached(picture.path))
            picture.stamp = *stamp;
        else
            picture = {};
        lastPicture_.emplace(folder, picture);
    }
    return lastPicture_->second;
}

ManifestEntry Mirror::entryFor(const Target& target, const FileStamp& source) {
    const Picture picture = pictureOf(target);
    return ManifestEntry{target.key,        source,       FileStamp{},   settings_,
                         libraryOf(target), picture.path, picture.stamp, target.relativePath()};
}

void Mirror::planned(const Target& target) {
    if (!deleteGone_)
        return;
    planned_.insert(manifest_.keyOf(target.relativePath()));
    if (const QString library = libraryOf(target); !library.isEmpty())
        libraries_.insert(library, true);
}

bool Mirror::passesDateRule(const Target& target, const FileStamp& source, int folder) const {
    const std::optional<struct stat> made = ownAt(folder, target.name);
    return made && S_ISREG(made->st_mode) &&
           FileStamp::fromStatus(made->st_size, made->st_mtim.tv_sec, made->st_mtim.tv_nsec)
                   .modified >= source.modified;
}

bool Mirror::upToDate(const Target& target, const std::optional<FileStamp>& source, int folder) {
    if (!source)
        return false;
    const ManifestEntry* entry = manifest_.find(target.relativePath());
    if (!entry) {
        if (manifest_.found() || !passesDateRule(target, *source, folder))
            return false;
        if (dryRun_)
            return true;
        try {
            // Taken in, never as saved: the file may be one the user made. Kept, so that
            // the plan made again for the run's batches finds it the same.
            ManifestEntry takenIn = entryFor(target, *source);
            takenIn.targetStamp = FileStamp::at(folder, target.name).value_or(FileStamp{});
            takenIn.library.clear();
            manifest_.record(target.relativePath(), takenIn, true);
        } catch (...) {
            // Not recorded, it is judged by its date again next time.
        }
        return true;
    }
    // The cheap comparisons first: the file system is asked once, for the target.
    if (entry->source != target.key || entry->settings != settings_ ||
        *source != entry->sourceStamp ||
        (!entry->library.isEmpty() && entry->library != libraryOf(target)))
        return false;
    const Picture picture = pictureOf(target);
    return entry->picture == picture.path && entry->pictureStamp == picture.stamp &&
           FileStamp::at(folder, target.name) == entry->targetStamp;
}

void Mirror::saved(const Target& target, ManifestEntry entry, const FileStamp& saved) {
    entry.targetStamp = saved;
    manifest_.record(target.relativePath(), entry);
}

std::optional<QString> Mirror::whyNothingRemoved() const {
    if (!missing_.isEmpty())
        return QStringLiteral("nothing removed, since '%1' is not there")
            .arg(shell::visibleText(missing_.first()));
    for (auto library = libraries_.cbegin(); library != libraries_.cend(); ++library) {
        if (!library.value())
            return QStringLiteral("nothing removed, since the library '%1' is empty")
                .arg(shell::visibleText(library.key()));
    }
    if (planned_.isEmpty())
        return QStringLiteral("nothing removed, since no source was found");
    return std::nullopt;
}

int Mirror::removeGone(const OutputTree& tree, const std::function<void(const QString&)>& removed) {
    if (!deleteGone_)
        return 0;
    if (const std::optional<QString> reason = whyNothingRemoved()) {
        told_(reason.value());
        return 0;
    }
    // The targets saved for this run's libraries that it did not plan, folder by folder.
    QList<const ManifestEntry*> gone;
    for (auto entry = manifest_.entries().cbegin(); entry != manifest_.entries().cend(); ++entry) {
        if (!planned_.contains(entry.key()) && !entry->library.isEmpty() &&
            libraries_.value(entry->library)) {
            gone << &entry.value();
            // Whatever happens to the file, the manifest forgets it: a file the user
            // made or changed at its name is theirs from now on.
            dropped_.insert(entry.key());
        }
    }
    std::sort(gone.begin(), gone.end(),
              [](const ManifestEntry* a, const ManifestEntry* b) { return a->target < b->target; });
    int count = 0;
    QSet<QString> emptied;
    std::optional<QString> openedBelow;
    OpenFolder folder;
    for (const ManifestEntry* entry : std::as_const(gone)) {
        const QString below = folderOf(entry->target);
        if (openedBelow != below) {
            openedBelow = below;
            // No link of another user's on the way steers a removal elsewhere.
            try {
                folder = tree.existing(below);
            } catch (const shell::Failure&) {
                folder = OpenFolder();
            }
        }
        const QString name = shell::fileNamePart(entry->target);
        const std::optional<struct stat> status =
            folder.descriptor() < 0 ? std::nullopt : ownAt(folder.descriptor(), name);
        if (!status || !S_ISREG(status->st_mode) ||
            FileStamp::fromStatus(status->st_size, status->st_mtim.tv_sec,
                                  status->st_mtim.tv_nsec) != entry->targetStamp ||
            ::unlinkat(folder.descriptor(), QFile::encodeName(name).constData(), 0) != 0)
            continue;
        ++count;
        removed(entry->target);
        emptied.insert(below);
    }
    removeEmptied(tree, emptied);
    return count;
}

// Deepest first, each up to the output folder: only empty folders of the user's own go.
void Mirror::removeEmptied(const OutputTree& tree, const QSet<QString>& folders) const {
    QStringList deepestFirst(folders.begin(), folders.end());
    std::sort(deepestFirst.begin(), deepestFirst.end(), std::greater<>());
    for (QString below : std::as_const(deepestFirst)) {
        while (!below.isEmpty()) {
            const QString name = shell::fileNamePart(below);
            below = folderOf(below);
            try {
                const OpenFolder parent = tree.existing(below);
                const std::optional<struct stat> status = ownAt(parent.descriptor(), name);
                if (!status || !S_ISDIR(status->st_mode) ||
                    ::unlinkat(parent.descriptor(), QFile::encodeName(name).constData(),
                               AT_REMOVEDIR) != 0)
                    break;
            } catch (const shell::Failure&) {
                break;
            }
        }
    }
}

void Mirror::finish() {
    manifest_.compact(dropped_);
}

} // namespace cli
