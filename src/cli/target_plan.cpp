#include "cli/target_plan.h"
#include "convert/conversion_steps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace cli {

namespace {

bool upToDate(const QString& source, const QString& target) {
    const QFileInfo targetInfo(target);
    return targetInfo.isFile() && targetInfo.lastModified() >= QFileInfo(source).lastModified();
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

QList<Target> planTargets(const QList<Source>& sources, const QString& outputFolder,
                          const shell::NameRule& rule) {
    QHash<QString, QSet<QString>> claimed; // by folder, as the rule compares names
    QList<Target> targets;
    for (const Source& source : sources) {
        Target target;
        target.source = source.path;
        target.below = source.relativeFolder;
        target.savedBelow = rule.folderPath(source.relativeFolder);
        target.folder = target.savedBelow.isEmpty()
                            ? outputFolder
                            : QDir::cleanPath(outputFolder + QLatin1Char('/') + target.savedBelow);
        QSet<QString>& names = claimed[rule.key(target.folder)];
        const QString name = rule.fileName(convert::displayName(source.path));
        target.name = name;
        for (int number = 2; names.contains(rule.key(target.name)); ++number)
            target.name = rule.numbered(name, number);
        names.insert(rule.key(target.name));
        target.upToDate = upToDate(source.path, target.path());
        targets << target;
    }
    return targets;
}

} // namespace cli
