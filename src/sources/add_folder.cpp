#include "sources/add_folder.h"
#include "platform/platform.h"
#include "shell/failure.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <set>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace AddFolder {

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

// Names the file system cannot represent come back with U+FFFD; like names with '?'
// they could not be opened again by that name.
bool unusableName(const QString& name) {
    return name.contains(QLatin1Char('?')) || name.contains(QChar(QChar::ReplacementCharacter));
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

QString BrowseForFolder(platform::FileDialogs& dialogs, QWidget* owner, const QString& prompt) {
    QString folder = dialogs.browseForFolder(owner, prompt);
    // Whatever follows a NUL is not part of the path.
    const qsizetype nul = folder.indexOf(QChar(u'\0'));
    if (nul >= 0)
        folder.truncate(nul);
    return folder;
}

void CollectSubfolders(QStringList& folders, bool recurse,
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
            // Dot-entries are hidden and are left out; links to folders are listed.
            QDirIterator entries(parent, QDir::Dirs | QDir::NoDotAndDotDot);
            keepResponsive();
            while (entries.hasNext()) {
                const QString name = entries.nextFileInfo().fileName();
                keepResponsive();
                if (stopRequested && stopRequested())
                    return;
                if (unusableName(name))
                    continue;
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

FileNameArray ListFolderFiles(const QString& folder, const QString& pattern) {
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

    QStringList filters{pattern};
    if (pattern.endsWith(QLatin1String(".*")))
        filters << pattern.chopped(2);
    // Without QDir::System, FIFOs, sockets, devices and dangling links stay out.
    QDirIterator entries(base, filters, QDir::Files | QDir::Hidden);
    QStringList names;
    while (entries.hasNext()) {
        names << entries.nextFileInfo().fileName();
        keepResponsive();
    }
    return FileNameArray(std::move(names));
}

} // namespace AddFolder
