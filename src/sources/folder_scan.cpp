#include "sources/folder_scan.h"
#include "platform/platform.h"
#include "shell/failure.h"
#include "shell/folder_listing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <set>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace sources {

namespace {

const QLatin1Char kSeparator('/');

// What identifies a folder however it was reached (through links or bind mounts).
using FolderIdentity = std::pair<quint64, quint64>;

std::optional<FolderIdentity> folderIdentity(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    return FolderIdentity{quint64(status.st_dev), quint64(status.st_ino)};
#else
    const QFileInfo info(path);
    if (!info.isDir())
        return std::nullopt;
    return FolderIdentity{qHash(info.canonicalFilePath()), 0};
#endif
}

bool hidden(const QString& name) {
    return name.startsWith(QLatin1Char('.'));
}

// The wildcard as its platform reads it: letter case ignored, and a trailing ".*" also
// takes names without a dot. Made once per pattern: a scan lists thousands of folders
// with the same one.
const QList<QRegularExpression>& wildcardMatchers(const QString& pattern) {
    static QHash<QString, QList<QRegularExpression>> made;
    auto found = made.constFind(pattern);
    if (found != made.constEnd())
        return *found;
    QList<QRegularExpression> matchers{
        QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive)};
    if (pattern.endsWith(QLatin1String(".*")))
        matchers << QRegularExpression::fromWildcard(pattern.chopped(2), Qt::CaseInsensitive);
    return *made.insert(pattern, matchers);
}

bool matchesAny(const QList<QRegularExpression>& matchers, const QString& name) {
    return std::any_of(matchers.begin(), matchers.end(), [&](const QRegularExpression& matcher) {
        return matcher.match(name).hasMatch();
    });
}

QElapsedTimer& sinceLastPass() {
    static QElapsedTimer timer;
    return timer;
}

} // namespace

void keepResponsive() {
    QElapsedTimer& timer = sinceLastPass();
    if (timer.isValid() && timer.elapsed() < kPassIntervalMs)
        return;
    QCoreApplication::processEvents();
    timer.start();
}

QString browseForFolder(platform::FileDialogs& dialogs, const QString& prompt,
                        const QString& startFolder) {
    QString folder = dialogs.browseForFolder(prompt, startFolder);
    // Whatever follows a NUL is not part of the path.
    const qsizetype nul = folder.indexOf(QChar(u'\0'));
    if (nul >= 0)
        folder.truncate(nul);
    return folder;
}

void collectSubfolders(QStringList& folders, bool recurse,
                       const std::function<bool()>& stopRequested) {
    std::set<FolderIdentity> entered;
    for (const QString& folder : std::as_const(folders))
        if (const auto identity = folderIdentity(folder))
            entered.insert(*identity);

    // One pass per level of the tree; `level` holds the folders of the level just found.
    QStringList level = folders;
    QStringList found;
    while (!level.isEmpty()) {
        QStringList next;
        for (const QString& parent : std::as_const(level)) {
            const auto entries = shell::readFolder(parent, keepResponsive);
            keepResponsive();
            if (!entries)
                continue;
            // Dot-folders are hidden and are left out; links to folders are followed.
            QStringList names;
            for (const shell::FolderEntry& entry : *entries)
                if (entry.kind == shell::EntryKind::Folder && !hidden(entry.name))
                    names << entry.name;
            shell::sortByName(names);
            for (const QString& name : std::as_const(names)) {
                keepResponsive();
                if (stopRequested && stopRequested())
                    return;
                const QString path = parent + name;
                const auto identity = folderIdentity(path);
                if (!identity || !entered.insert(*identity).second)
                    continue;
                next << path + kSeparator;
            }
        }
        found << next;
        if (!recurse)
            break;
        level = std::move(next);
    }
    folders << found;
}

QStringList listFolderFiles(const QString& folder, const QString& pattern) {
    QString base = folder;
    if (!base.endsWith(kSeparator))
        base += kSeparator;
    // Asked about with its trailing separators, a file would pass for a missing folder.
    QString plain = base;
    while (plain.size() > 1 && plain.endsWith(kSeparator))
        plain.chop(1);
    const QFileInfo info(plain);
    if (!info.exists())
        return {};
    if (!info.isDir())
        throw shell::Failure(QStringLiteral("Path not found"));
    if (!info.isReadable() || !info.isExecutable())
        throw shell::Failure(QStringLiteral("Permission denied"));

    const auto entries = shell::readFolder(base, keepResponsive);
    if (!entries)
        throw shell::Failure(QStringLiteral("Permission denied"));
    // Regular files only: a FIFO or a device would block or never end a tool reading it.
    const QList<QRegularExpression>& matchers = wildcardMatchers(pattern);
    QStringList names;
    for (const shell::FolderEntry& entry : *entries)
        if (entry.kind == shell::EntryKind::RegularFile && matchesAny(matchers, entry.name))
            names << entry.name;
    shell::sortByName(names);
    return names;
}

void forEachScannedFile(const QStringList& folders, const FolderLister& list,
                        const std::function<void(const QString& path)>& take,
                        const std::function<bool()>& stopRequested) {
    for (QString current : folders) {
        if (stopRequested && stopRequested())
            return;
        current.chop(1);
        const QStringList names = list(current);
        for (const QString& name : names) {
            if (!name.startsWith(QLatin1Char('~')))
                take(current + kSeparator + name);
            keepResponsive();
        }
    }
}

QStringList
flacFilesInTree(const QString& folder,
                const std::function<void(const QString& folder, const QString& reason)>& unlisted,
                const std::function<bool()>& stopRequested) {
    QStringList folders{folder + kSeparator};
    try {
        collectSubfolders(folders, true, stopRequested);
    } catch (const shell::Failure& failure) {
        unlisted(folder, failure.description());
    }
    QStringList files;
    const FolderLister list = [&](const QString& current) {
        try {
            return listFolderFiles(current, kFlacPattern);
        } catch (const shell::Failure& failure) {
            unlisted(current, failure.description());
            return QStringList();
        }
    };
    forEachScannedFile(
        folders, list, [&files](const QString& path) { files << path; }, stopRequested);
    return files;
}

} // namespace sources
