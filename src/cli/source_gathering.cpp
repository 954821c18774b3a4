#include "cli/source_gathering.h"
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
    Gathering(const Options& options, const PassedOver& passedOver)
        : options_(options), passedOver_(passedOver) {}

    void addNamed(const QString& path, const QString& keptFolder) {
        if (shell::isRefusedName(path)) {
            passedOver_(shell::refusedNameShown(path),
                        QStringLiteral("not a valid UTF-8 name; skipped"));
            return;
        }
        const QFileInfo info(path);
        if (!info.isDir()) {
            sources_ << Source{info.absoluteFilePath(), options_.flat ? QString() : keptFolder};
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
        for (const QString& name : splitNameList(list.readAll(), options_.nulSeparated))
            addNamed(name, shell::isRefusedName(name) ? QString() : folderOfListedName(name));
    }

    QList<Source> take() { return std::move(sources_); }

  private:
    void addTree(const QString& root) {
        const QStringList files =
            sources::flacFilesInTree(root, [this](const QString& folder, const QString& reason) {
                passedOver_(shell::visibleText(folder),
                            QStringLiteral("cannot be read (%1); skipped").arg(reason));
            });
        for (const QString& file : files)
            sources_ << Source{file, options_.flat ? QString() : folderBelow(root, file)};
    }

    const Options& options_;
    const PassedOver& passedOver_;
    QList<Source> sources_;
};

} // namespace

QList<Source> gatherSources(const Options& options, const PassedOver& passedOver) {
    Gathering gathering(options, passedOver);
    for (const QString& path : options.paths)
        gathering.addNamed(path, QString());
    if (!options.filesFrom.isEmpty())
        gathering.addList();
    return gathering.take();
}

} // namespace cli
