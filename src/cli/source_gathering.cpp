#include "cli/source_gathering.h"
#include "cli/deep_folders.h"
#include "cli/manifest.h"
#include "cli/name_list.h"
#include "shell/handed_files.h"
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

// A relative name keeps the form a tree gives it, so that a list made in the library's
// folder and a run with -r over it agree on every source.
QString listedKey(const QString& name) {
    return QDir::isAbsolutePath(name) ? QString() : QDir::cleanPath(name);
}

} // namespace

QStringList readListEntries(const Options& options, const PassedOver& passedOver,
                            const PassedOver& failed) {
    if (options.filesFrom.isEmpty())
        return {};
    QFile list;
    const bool standardInput = options.filesFrom == QStringLiteral("-");
    const bool opened = standardInput
                            ? list.open(stdin, QIODevice::ReadOnly)
                            : (list.setFileName(options.filesFrom), list.open(QIODevice::ReadOnly));
    if (!opened) {
        passedOver(shell::visibleText(options.filesFrom),
                   QStringLiteral("cannot be read (%1); skipped").arg(list.errorString()));
        return {};
    }
    QStringList entries;
    QByteArray tooLong;
    const ListEnd end = readNameList(
        list, options.nulSeparated,
        [&entries](const QByteArray& bytes) { entries << shell::nameFromBytes(bytes); }, &tooLong);
    if (end == ListEnd::NameTooLong)
        failed(shell::visibleText(options.filesFrom),
               QStringLiteral("an entry longer than the system's path limit (%1 bytes)%2; "
                              "the rest of the list is not read")
                   .arg(longestPath() + 1)
                   .arg(tooLong.isEmpty()
                            ? QString()
                            : QStringLiteral(" ('%1...')").arg(QString::fromUtf8(tooLong))));
    else if (end == ListEnd::ReadFailed)
        passedOver(shell::visibleText(options.filesFrom),
                   QStringLiteral("cannot be read to its end (%1)").arg(list.errorString()));
    return entries;
}

SourceStream::SourceStream(const Options& options, const QStringList& listed, PassedOver passedOver,
                           PassedOver failed)
    : options_(options), listed_(listed), passedOver_(std::move(passedOver)),
      failed_(std::move(failed)) {}

SourceStream::~SourceStream() = default;

std::optional<Source> SourceStream::next() {
    for (;;) {
        if (!ready_.empty()) {
            Source source = std::move(ready_.front());
            ready_.pop_front();
            return source;
        }
        if (tree_) {
            if (!tree_->step())
                tree_.reset();
        } else if (nextPath_ < options_.paths.size()) {
            addNamed(options_.paths.at(nextPath_++), QString());
        } else if (nextListed_ < listed_.size()) {
            addListEntry(listed_.at(nextListed_++));
        } else {
            return std::nullopt;
        }
    }
}

// `key`, when given, is what the manifest knows the source by (a relative name from a
// list); otherwise its absolute path.
void SourceStream::addNamed(const QString& path, const QString& keptFolder, const QString& key,
                            const QString& fixedTarget) {
    const bool listing = nextListed_ > 0; // the named paths all come first
    if (shell::isRefusedName(path)) {
        passedOver_(shell::refusedNameShown(path),
                    QStringLiteral("not a valid UTF-8 name; skipped"));
        return;
    }
    const QFileInfo info(path);
    // A folder named on the command line is the user's own choice, links and all; a file
    // or a list's entry may be a neighbour's link in a shared folder.
    if ((!info.isDir() || listing) && shell::pathIsOthersLink(path)) {
        passOverOthersLink(path);
        return;
    }
    if (!info.isDir()) {
        const QString absolute = info.absoluteFilePath();
        addFile(Source{absolute, options_.flat ? QString() : keptFolder,
                       key.isEmpty() ? absolute : key, fixedTarget});
    } else if (!options_.recurse) {
        passedOver_(shell::visibleText(path),
                    QStringLiteral("a folder (use -r to convert the FLAC files in it); "
                                   "skipped"));
    } else {
        startTree(info.absoluteFilePath());
    }
}

void SourceStream::addListEntry(const QString& entry) {
    if (options_.withTargets)
        addRecord(entry);
    else if (shell::isRefusedName(entry))
        addNamed(entry, QString());
    else
        addNamed(entry, folderOfListedName(entry), listedKey(entry));
}

// "SOURCE<TAB>TARGET" as --list writes it: the target below the output folder is taken
// as it is, so that shards of one list name their files as one run would.
void SourceStream::addRecord(const QString& record) {
    const QStringList fields = record.split(QLatin1Char('\t'));
    const QString target = fields.size() == 2 ? unescapedField(fields[1]) : QString();
    const QString cleanTarget = QDir::cleanPath(target);
    if (target.isEmpty() || QDir::isAbsolutePath(target) || cleanTarget == QStringLiteral("..") ||
        cleanTarget.startsWith(QStringLiteral("../"))) {
        passedOver_(shell::visibleText(record),
                    QStringLiteral("not a source and a target below the output folder; "
                                   "skipped"));
        return;
    }
    const QString source = unescapedField(fields[0]);
    addNamed(source, QString(), listedKey(source), cleanTarget);
}

void SourceStream::startTree(const QString& root) {
    treeRoot_ = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    lastFolder_.clear();
    tree_ = std::make_unique<sources::FlacTreeScan>(
        root,
        [this](const QString& folder, const QString& reason) {
            passedOver_(shell::visibleText(folder),
                        QStringLiteral("cannot be read (%1); skipped").arg(reason));
        },
        [this](const QString& file) { takeFromTree(file); },
        [this](const QString& folder) {
            const qsizetype levels =
                folder.count(QLatin1Char('/')) - treeRoot_.count(QLatin1Char('/')) + 1;
            const DeepFolders deep =
                flacFilesBelowLongPath(folder, sources::kDeepestFolders - int(levels));
            for (const QString& file : deep.files)
                failTooLong(file);
            for (const QString& deeper : deep.tooDeep)
                passOverTooDeep(deeper);
            for (const QString& link : deep.othersLinks)
                passOverOthersLink(link);
        });
    tree_->whenOthersLink([this](const QString& path) { passOverOthersLink(path); });
    tree_->whenTooDeep([this](const QString& folder) { passOverTooDeep(folder); });
}

void SourceStream::passOverOthersLink(const QString& path) {
    passedOver_(shell::visibleText(path), shell::kOthersLink + QStringLiteral("; skipped"));
}

void SourceStream::passOverTooDeep(const QString& folder) {
    QString shown = folder;
    while (shown.endsWith(QLatin1Char('/')))
        shown.chop(1);
    passedOver_(shell::visibleText(shown),
                QStringLiteral("more than %1 folders deep; skipped").arg(sources::kDeepestFolders));
}

// A path the system cannot open is named now, rather than fail in a tool.
void SourceStream::addFile(Source source) {
    // A UTF-16 unit is at most three bytes of UTF-8: most paths need no encoding to tell.
    if (source.path.size() * 3 > longestPath() &&
        QFile::encodeName(source.path).size() > longestPath())
        failTooLong(source.path);
    else
        ready_.push_back(std::move(source));
}

void SourceStream::failTooLong(const QString& path) {
    failed_(shell::visibleText(path),
            QStringLiteral("a path longer than the system's limit (%1 bytes); not converted")
                .arg(longestPath() + 1));
}

void SourceStream::takeFromTree(const QString& file) {
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    const QStringView name = QStringView(file).mid(slash + 1);
    // Hidden files are left out as hidden folders are (a copy's "._" companions).
    if (name.startsWith(QLatin1Char('.')))
        return;
    // A folder's files come one after another: its part below the tree is cut once.
    if (QStringView(file).left(slash) != lastFolder_) {
        lastFolder_ = file.left(slash);
        lastBelow_ = file.startsWith(treeRoot_) && slash >= treeRoot_.size()
                         ? file.mid(treeRoot_.size(), slash - treeRoot_.size())
                         : QString();
    }
    // Its path below the tree.
    const QString key = file.startsWith(treeRoot_) ? file.mid(treeRoot_.size()) : file;
    addFile(Source{file, options_.flat ? QString() : lastBelow_, key, {}});
}

} // namespace cli
