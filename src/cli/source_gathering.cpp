#include "cli/source_gathering.h"
#include "cli/manifest.h"
#include "shell/named_paths.h"
#include "shell/path_helpers.h"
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

    // `key`, when given, is what the manifest knows the source by (a relative name from
    // a list); otherwise its absolute path.
    void addNamed(const QString& path, const QString& keptFolder, const QString& key = {},
                  const QString& fixedTarget = {}) {
        if (shell::isRefusedName(path)) {
            passedOver_(shell::refusedNameShown(path),
                        QStringLiteral("not a valid UTF-8 name; skipped"));
            return;
        }
        const QFileInfo info(path);
        if (!info.isDir()) {
            const QString absolute = info.absoluteFilePath();
            sources_ << Source{absolute, options_.flat ? QString() : keptFolder,
                               key.isEmpty() ? absolute : key, fixedTarget};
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
        for (const QString& entry : splitNameList(list.readAll(), options_.nulSeparated)) {
            if (options_.withTargets) {
                addRecord(entry);
                continue;
            }
            if (shell::isRefusedName(entry))
                addNamed(entry, QString());
            else
                addNamed(entry, folderOfListedName(entry), listedKey(entry));
        }
    }

    QList<Source> take() { return std::move(sources_); }

  private:
    // A relative name keeps the form a tree gives it, so that a list made in the
    // library's folder and a run with -r over it agree on every source.
    static QString listedKey(const QString& name) {
        return QDir::isAbsolutePath(name) ? QString() : QDir::cleanPath(name);
    }

    // "SOURCE<TAB>TARGET" as --list writes it: the target below the output folder is
    // taken as it is, so that shards of one list name their files as one run would.
    void addRecord(const QString& record) {
        const QStringList fields = record.split(QLatin1Char('\t'));
        const QString target = fields.size() == 2 ? unescapedField(fields[1]) : QString();
        const QString cleanTarget = QDir::cleanPath(target);
        if (target.isEmpty() || QDir::isAbsolutePath(target) ||
            cleanTarget == QStringLiteral("..") || cleanTarget.startsWith(QStringLiteral("../"))) {
            passedOver_(shell::visibleText(record),
                        QStringLiteral("not a source and a target below the output folder; "
                                       "skipped"));
            return;
        }
        const QString source = unescapedField(fields[0]);
        addNamed(source, QString(), listedKey(source), cleanTarget);
    }

    void addTree(const QString& root) {
        const QStringList files =
            sources::flacFilesInTree(root, [this](const QString& folder, const QString& reason) {
                passedOver_(shell::visibleText(folder),
                            QStringLiteral("cannot be read (%1); skipped").arg(reason));
            });
        for (const QString& file : files) {
            // Hidden files are left out as hidden folders are (a copy's "._" companions).
            if (shell::fileNamePart(file).startsWith(QLatin1Char('.')))
                continue;
            const QString below = folderBelow(root, file);
            const QString key = below.isEmpty()
                                    ? shell::fileNamePart(file)
                                    : below + QLatin1Char('/') + shell::fileNamePart(file);
            sources_ << Source{file, options_.flat ? QString() : below, key, {}};
        }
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
