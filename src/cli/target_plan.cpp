/*
 * Turns each source into a Target: the folder it is saved in under the output folder, a name not
 * yet claimed in that folder, and whether -u may skip it. plan remembers the last folder it worked
 * out, so a run of sources from one folder reuses that folder's saved name, full path and hash.
 * Every name it hands out is recorded only as a hash of the folder key and the name key, and a
 * later source that hashes the same gets numbered.
 */
#include "cli/target_plan.h"
#include "convert/mp3_result.h"
#include "shell/path_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace cli {

bool notOlderThanSource(const Target& target) {
    const QFileInfo targetInfo(target.path());
    return targetInfo.isFile() &&
           targetInfo.lastModified() >= QFileInfo(target.source).lastModified();
}

// Example: "a/b/x.flac" gives "a/b" and "x.flac" gives "." and so "". "../x.flac" gives ".." and
// so "", and "a/../../x.flac" cleans to "../x.flac" and so also gives "".
QString folderOfListedName(const QString& name) {
    if (QDir::isAbsolutePath(name))
        return {};
    const QString folder = QFileInfo(QDir::cleanPath(name)).path();
    if (folder == QStringLiteral(".") || folder == QStringLiteral("..") ||
        folder.startsWith(QStringLiteral("../")))
        return {};
    return folder;
}

TargetPlanner::TargetPlanner(QString outputFolder, const shell::NameRule& rule,
                             UpToDateRule upToDate)
    : outputFolder_(std::move(outputFolder)), rule_(rule), upToDate_(std::move(upToDate)) {}

Target TargetPlanner::plan(const Source& source) {
    Target target;
    target.source = source.path;
    target.key = source.key;
    target.below = source.relativeFolder;
    if (!source.fixedTarget.isEmpty()) {
        // A fixed target's own folder replaces relativeFolder; a bare file name yields ".", which
        // stands for the output folder itself.
        target.below = QFileInfo(source.fixedTarget).path();
        if (target.below == QStringLiteral("."))
            target.below.clear();
    }
    // Files come folder by folder: the folder's names are made once for all of them.
    const bool fixed = !source.fixedTarget.isEmpty();
    // lastFixed_ is part of the test because a fixed and a named source can share one `below` yet
    // need different saved folder names.
    if (target.below != lastBelow_ || fixed != lastFixed_) {
        lastBelow_ = target.below;
        lastFixed_ = fixed;
        // A fixed target was named for where it is saved already.
        lastSavedBelow_ = fixed ? target.below : rule_.folderPath(target.below);
        lastFolder_ = lastSavedBelow_.isEmpty()
                          ? outputFolder_
                          : QDir::cleanPath(outputFolder_ + QLatin1Char('/') + lastSavedBelow_);
        // The folder is hashed as the rule compares names, so two spellings that the rule treats
        // as one folder share their claims.
        lastFolderKey_ = qHash(rule_.key(lastFolder_), 0);
    }
    target.savedBelow = lastSavedBelow_;
    target.folder = lastFolder_;
    const QString name = source.fixedTarget.isEmpty()
                             ? rule_.fileName(convert::displayName(source.path))
                             : shell::fileNamePart(source.fixedTarget);
    const auto claim = [&](const QString& candidate) {
        return qHashMulti(lastFolderKey_, rule_.key(candidate));
    };
    target.name = name;
    // Every try numbers the original name, not the last candidate: 2, then 3, and so on, until the
    // rule's key is unclaimed in this folder.
    for (int number = 2; claimed_.contains(claim(target.name)); ++number)
        target.name = rule_.numbered(name, number);
    claimed_.insert(claim(target.name));
    // The up-to-date check sees the final, possibly numbered name, so it tests the path this
    // source will really be saved to.
    target.upToDate = upToDate_ ? upToDate_(target) : notOlderThanSource(target);
    return target;
}

} // namespace cli
