#include "cli/target_plan.h"
#include "convert/conversion_steps.h"
#include "results/results_saver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace cli {

namespace {

bool upToDate(const QString& source, const QString& target) {
    const QFileInfo targetInfo(target);
    return targetInfo.exists() && targetInfo.lastModified() >= QFileInfo(source).lastModified();
}

} // namespace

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

QList<Target> planTargets(const QList<Source>& sources, const QString& outputFolder) {
    QHash<QString, QSet<QString>> claimed; // by folder
    QList<Target> targets;
    for (const Source& source : sources) {
        Target target;
        target.source = source.path;
        target.below = source.relativeFolder;
        target.folder =
            source.relativeFolder.isEmpty()
                ? outputFolder
                : QDir::cleanPath(outputFolder + QLatin1Char('/') + source.relativeFolder);
        QSet<QString>& names = claimed[target.folder];
        const QString name = convert::displayName(source.path);
        target.name = name;
        for (int number = 2; names.contains(target.name); ++number)
            target.name = results::numberedName(name, number);
        names.insert(target.name);
        target.upToDate = upToDate(source.path, target.path());
        targets << target;
    }
    return targets;
}

} // namespace cli
