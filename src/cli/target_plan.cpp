#include "cli/target_plan.h"
#include "convert/conversion_steps.h"
#include "results/results_saver.h"
#include "shell/path_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace cli {

bool notOlderThanSource(const Target& target) {
    // A folder or a FIFO at the target's name is no MP3 file.
    const QFileInfo targetInfo(target.path());
    return targetInfo.isFile() &&
           targetInfo.lastModified() >= QFileInfo(target.source).lastModified();
}

QString folderBelow(const QString& root, const QString& file) {
    const QString relative = QDir(root).relativeFilePath(QFileInfo(file).path());
    return relative == QStringLiteral(".") ? QString() : relative;
}

QString folderOfListedName(const QString& name) {
    if (QDir::isAbsolutePath(name))
        return {};
    const QString folder = QFileInfo(QDir::cleanPath(name)).path();
    if (folder == QStringLiteral(".") || folder == QStringLiteral("..") ||
        folder.startsWith(QStringLiteral("../")))
        return {};
    return folder;
}

TargetPlanner::TargetPlanner(QString outputFolder, UpToDateRule upToDate)
    : outputFolder_(std::move(outputFolder)), upToDate_(std::move(upToDate)) {}

Target TargetPlanner::plan(const Source& source) {
    Target target;
    target.source = source.path;
    target.key = source.key;
    target.below = source.relativeFolder;
    if (!source.fixedTarget.isEmpty()) {
        target.below = QFileInfo(source.fixedTarget).path();
        if (target.below == QStringLiteral("."))
            target.below.clear();
    }
    // Files come folder by folder: the folder's path is made once for all of them.
    if (target.below != lastBelow_) {
        lastBelow_ = target.below;
        lastFolder_ = target.below.isEmpty()
                          ? outputFolder_
                          : QDir::cleanPath(outputFolder_ + QLatin1Char('/') + target.below);
    }
    target.folder = lastFolder_;
    const QString name = source.fixedTarget.isEmpty() ? convert::displayName(source.path)
                                                      : shell::fileNamePart(source.fixedTarget);
    const auto claim = [&](const QString& candidate) {
        return qHashMulti(0, target.folder, candidate);
    };
    target.name = name;
    for (int number = 2; claimed_.contains(claim(target.name)); ++number)
        target.name = results::numberedName(name, number);
    claimed_.insert(claim(target.name));
    target.upToDate = upToDate_ ? upToDate_(target) : notOlderThanSource(target);
    return target;
}

QList<Target> planTargets(const QList<Source>& sources, const QString& outputFolder,
                          const UpToDateRule& upToDate) {
    TargetPlanner planner(outputFolder, upToDate);
    QList<Target> targets;
    for (const Source& source : sources)
        targets << planner.plan(source);
    return targets;
}

} // namespace cli
