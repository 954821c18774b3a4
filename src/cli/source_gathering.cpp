#include "cli/source_gathering.h"
#include "cli/deep_folders.h"
#include "cli/name_list.h"
#include "shell/named_paths.h"
#include "shell/visible_text.h"
#include "sources/folder_scan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace cli {

namespace {

class Gathering {
  public:
    Gathering(const Options& options, const PassedOver& passedOver, const PassedOver& failed)
        : options_(options), passedOver_(passedOver), failed_(failed) {}

    void addNamed(const QString& path, const QString& keptFolder) {
        if (shell::isRefusedName(path)) {
            passedOver_(shell::refusedNameShown(path),
                        QStringLiteral("not a valid UTF-8 name; skipped"));
            return;
        }
        const QFileInfo info(path);
        if (!info.isDir()) {
            addFile(info.absoluteFilePath(), options_.flat ? QString() : keptFolder);
        } else if (!options_.recurse) {
            passedOver_(shell::visibleText(path),
                        QStringLiteral("a folder (use -r to convert the FLAC files in it); "
                                       "skipped"));
        } else {
            addTree(info.absoluteFilePath());
        }
    }

    void addList() {
        QFile list;
        const bool standardInput = options_.filesFrom == QStringLiteral("-");
        const bool opened =
            standardInput ? list.open(stdin, QIODevice::ReadOnly)
                          : (list.setFileName(options_.filesFrom), list.open(QIODevice::ReadOnly));
        if (!opened) {
            passedOver_(shell::visibleText(options_.filesFrom),
                        QStringLiteral("cannot be read (%1); skipped").arg(list.errorString()));
            return;
        }
        QByteArray tooLong;
        const ListEnd end = readNameList(
            list, options_.nulSeparated,
            [this](const QByteArray& bytes) {
                const QString name = shell::nameFromBytes(bytes);
                addNamed(name, shell::isRefusedName(name) ? QString() : folderOfListedName(name));
            },
            &tooLong);
        if (end == ListEnd::NameTooLong)
            failed_(shell::visibleText(options_.filesFrom),
                    QStringLiteral("an entry longer than the system's path limit (%1 bytes)%2; "
                                   "the rest of the list is not read")
                        .arg(longestPath() + 1)
                        .arg(tooLong.isEmpty()
                                 ? QString()
                                 : QStringLiteral(" ('%1...')").arg(QString::fromUtf8(tooLong))));
        else if (end == ListEnd::ReadFailed)
            passedOver_(shell::visibleText(options_.filesFrom),
                        QStringLiteral("cannot be read to its end (%1)").arg(list.errorString()));
    }

    QList<Source> take() { return std::move(sources_); }

  private:
    // A path the system cannot open is named now, rather than fail in a tool.
    void addFile(const QString& path, const QString& keptFolder) {
        if (QFile::encodeName(path).size() > longestPath())
            failTooLong(path);
        else
            sources_ << Source{path, keptFolder};
    }

    void failTooLong(const QString& path) {
        failed_(shell::visibleText(path),
                QStringLiteral("a path longer than the system's limit (%1 bytes); not converted")
                    .arg(longestPath() + 1));
    }

    void addTree(const QString& root) {
        const QStringList files = sources::flacFilesInTree(
            root,
            [this](const QString& folder, const QString& reason) {
                passedOver_(shell::visibleText(folder),
                            QStringLiteral("cannot be read (%1); skipped").arg(reason));
            },
            [this](const QString& folder) {
                for (const QString& file : flacFilesBelowLongPath(folder))
                    failTooLong(file);
            });
        for (const QString& file : files)
            addFile(file, options_.flat ? QString() : folderBelow(root, file));
    }

    const Options& options_;
    const PassedOver& passedOver_;
    const PassedOver& failed_;
    QList<Source> sources_;
};

} // namespace

QList<Source> gatherSources(const Options& options, const PassedOver& passedOver,
                            const PassedOver& failed) {
    Gathering gathering(options, passedOver, failed);
    for (const QString& path : options.paths)
        gathering.addNamed(path, QString());
    if (!options.filesFrom.isEmpty())
        gathering.addList();
    return gathering.take();
}

} // namespace cli
