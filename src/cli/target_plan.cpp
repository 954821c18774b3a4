#include "cli/target_plan.h"
#include "convert/conversion_steps.h"
#include "results/results_saver.h"
#include "shell/path_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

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

QList<Target> planTargets(const QList<Source>& sources, const QString& outputFolder,
                          const UpToDateRule& upToDate) {
    QHash<QString, QSet<QString>> claimed; // by folder
    QList<Target> targets;
    for (const Source& source : sources) {
        Target target;
        target.source = source.path;
        target.key = source.key;
        target.below = source.relativeFolder;
        if (!source.fixedTarget.isEmpty()) {
            target.below = QFileInfo(source.fixedTarget).path();
            if (target.below == QStringLiteral("."))
                target.below.clear();
        }
        target.folder = target.below.isEmpty()
                            ? outputFolder
                            : QDir::cleanPath(outputFolder + QLatin1Char('/') + target.below);
        QSet<QString>& names = claimed[target.folder];
        const QString name = source.fixedTarget.isEmpty()
                                 ? convert::displayName(source.path)
                                 : shell::fileNamePart(source.fixedTarget);
        target.name = name;
        for (int number = 2; names.contains(target.name); ++number)
            target.name = results::numberedName(name, number);
        names.insert(target.name);
        target.upToDate = upToDate ? upToDate(target) : notOlderThanSource(target);
        targets << target;
    }
    return targets;
}

} // namespace cli
