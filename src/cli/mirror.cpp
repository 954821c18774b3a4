#include "cli/mirror.h"
#include "shell/failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <unistd.h>

namespace cli {

Mirror::Mirror(const Options& options)
    : outputFolder_(options.outputFolder), settings_(targetSettings(options)),
      deleteGone_(options.deleteGone), dryRun_(options.list),
      manifest_(options.outputFolder, options.update || options.deleteGone) {}

ManifestEntry Mirror::entryFor(const Target& target) const {
    return ManifestEntry{target.key, FileStamp::of(target.source).value_or(FileStamp{}),
                         FileStamp::of(target.path()).value_or(FileStamp{}), settings_};
}

void Mirror::planned(const Target& target) {
    if (deleteGone_)
        planned_.insert(target.relativePath());
}

bool Mirror::upToDate(const Target& target) {
    const QString relative = target.relativePath();
    const ManifestEntry* entry = manifest_.find(relative);
    if (!entry) {
        if (!notOlderThanSource(target))
            return false;
        if (dryRun_)
            return true;
        try {
            // Kept, so that the plan made again for the run's batches finds it the same.
            manifest_.record(relative, entryFor(target), true);
        } catch (const shell::Failure&) {
            // Not recorded, it is judged by its date again next time.
        }
        return true;
    }
    return entry->source == target.key && entry->settings == settings_ &&
           FileStamp::of(target.source) == entry->sourceStamp &&
           FileStamp::of(target.path()) == entry->targetStamp;
}

void Mirror::saved(const Target& target) {
    manifest_.record(target.relativePath(), entryFor(target));
}

int Mirror::removeGone(const std::function<bool(const QString& folder)>& reached,
                       const std::function<void(const QString& target)>& removed) {
    if (!deleteGone_)
        return 0;
    int count = 0;
    QSet<QString> emptiedFolders;
    for (auto entry = manifest_.entries().cbegin(); entry != manifest_.entries().cend(); ++entry) {
        const QString& relative = entry.key();
        if (planned_.contains(relative))
            continue;
        // Whatever happens to the file, the manifest forgets it: a file the user made or
        // changed at its name is theirs from now on.
        dropped_.insert(relative);
        const QString path = outputFolder_ + QLatin1Char('/') + relative;
        QString folder = QFileInfo(relative).path();
        if (folder == QStringLiteral("."))
            folder.clear();
        // No link of another user's on the way steers a removal elsewhere.
        if (!reached(folder) || FileStamp::of(path) != entry->targetStamp ||
            ::unlink(QFile::encodeName(path).constData()) != 0)
            continue;
        ++count;
        removed(relative);
        emptiedFolders.insert(QFileInfo(relative).path());
    }
    // Deepest first, each up to the output folder: rmdir takes only empty ones.
    QStringList folders(emptiedFolders.begin(), emptiedFolders.end());
    std::sort(folders.begin(), folders.end(), std::greater<>());
    for (QString folder : std::as_const(folders)) {
        while (folder != QStringLiteral(".") && !folder.isEmpty() &&
               ::rmdir(QFile::encodeName(outputFolder_ + QLatin1Char('/') + folder).constData()) ==
                   0)
            folder = QFileInfo(folder).path();
    }
    return count;
}

void Mirror::finish() {
    manifest_.compact(dropped_);
}

} // namespace cli
