#include "sources/source_adder.h"
#include "shell/app_context.h"
#include "shell/error_report.h"
#include "shell/named_paths.h"
#include "shell/settings.h"
#include "sources/folder_scan.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <cstdio>

namespace sources {

namespace {

const QLatin1Char kSeparator('/');

// The steps of the folder button that can fail, by the line numbers its reports show.
enum FolderTreeStep { kPickFolder = 100, kListFolder = 114 };

// The steps of the samples button that can fail.
enum SamplesStep { kListSamples = 100, kAskToOpen = 106, kOpenSampleFolder = 108 };

// A dropped folder counts as one to scan when it exists, is a folder (links followed)
// and is not hidden; anything else that exists as a regular file is added as it is.
// Paths that vanished or cannot be read, FIFOs, sockets and devices are skipped.
enum class DroppedKind { Folder, File, Skip };

DroppedKind classifyDropped(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isReadable())
        return DroppedKind::Skip;
    if (info.isDir())
        return info.isHidden() ? DroppedKind::File : DroppedKind::Folder;
    return info.isFile() ? DroppedKind::File : DroppedKind::Skip;
}

} // namespace

void printRefusedName(const QString& shown) {
    const QByteArray line =
        "ondavell: '" + shown.toUtf8() + "' is not a valid UTF-8 name; not added\n";
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

SourceAdder::SourceAdder(platform::Platform& platform, shell::Lifetime& lifetime, QString appFolder,
                         shell::RowSink& rows, shell::BusyPointer& busy)
    : platform_(platform), appFolder_(std::move(appFolder)), rows_(rows), busy_(busy),
      queue_(lifetime, platform.messages), nameRefused_(printRefusedName) {
    // At the start of a turn, so that handing on a large batch takes the turn's time.
    queue_.setTurnStarting([this] { foundRows_.handOnWhenDue(); });
}

// The folder last picked from while it is still there; a vanished one falls back to home.
// A folder picked for a scan that is still going counts already.
QString SourceAdder::startFolder() const {
    const QString remembered =
        pickedFolder_.isEmpty()
            ? shell::readSetting(platform_.settings, shell::kKeyLastSourceFolder, QString())
            : pickedFolder_;
    return QFileInfo(remembered).isDir() ? remembered : QDir::homePath();
}

void SourceAdder::rememberStartFolder(const QString& folder) {
    pickedFolder_.clear();
    shell::saveSetting(platform_.settings, shell::kKeyLastSourceFolder, folder);
}

void SourceAdder::addFiles() {
    const QStringList picked = platform_.dialogs.openFiles(
        QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files"),
        QStringLiteral("Flac Files (*.flac)"), startFolder());
    // After the rows a folder tree or drop has found so far.
    foundRows_.flush();
    for (const QString& path : picked)
        rows_.appendRow(path);
    if (!picked.isEmpty())
        rememberStartFolder(QFileInfo(picked.first()).absolutePath());
}

void SourceAdder::addFolderTree() {
    auto trap = std::make_shared<shell::Trap>(platform_.messages,
                                              QStringLiteral("Form1.PushButton3_Click"));
    const QString start = startFolder();
    const QString folder = trap->at(kPickFolder, [&] {
        return browseForFolder(platform_.dialogs, QStringLiteral("Please select folder to add:"),
                               start);
    });
    if (folder.isEmpty())
        return;
    pickedFolder_ = folder;
    if (folderScans_++ == 0)
        busy_.setBusy(true);
    // Each folder is read once, for its subfolders and its files alike; one that cannot be
    // listed is reported and passed over.
    const auto unlisted = [trap](const QString&, const QString& reason) {
        trap->at(kListFolder, [&] { throw shell::Failure(reason); });
    };
    auto scan = std::make_shared<FlacTreeScan>(
        folder, unlisted, [this](const QString& path) { foundRows_.append(path); });
    queue_.add([scan] { return scan->step(); }, [this, folder] { folderTreeAdded(folder); });
}

void SourceAdder::folderTreeAdded(const QString& folder) {
    foundRows_.flush();
    if (--folderScans_ == 0)
        busy_.setBusy(false);
    // Written once the rows are in: the write can take a while, and a click that waits
    // for it then finds the whole tree in the list. A later pick stores its own folder.
    if (pickedFolder_ == folder)
        rememberStartFolder(folder);
}

void SourceAdder::addDropped(const QStringList& paths) {
    // A drop has no trap of its own; whatever escapes becomes one plain message and ends
    // the drop. Each item is looked at when its turn comes.
    struct Drop {
        QStringList paths;
        qsizetype next = 0;
        std::shared_ptr<TreeScan> tree;
    };
    auto drop = std::make_shared<Drop>();
    drop->paths = paths;
    const auto step = [this, drop] {
        if (drop->tree && drop->tree->step())
            return true;
        drop->tree.reset();
        if (drop->next >= drop->paths.size())
            return false;
        const QString& path = drop->paths.at(drop->next++);
        if (shell::isRefusedName(path)) {
            nameRefused_(shell::refusedNameShown(path));
            return true;
        }
        switch (classifyDropped(path)) {
        case DroppedKind::Folder:
            drop->tree = droppedTreeScan(path);
            break;
        case DroppedKind::File:
            foundRows_.append(path);
            break;
        case DroppedKind::Skip:
            break;
        }
        return true;
    };
    queue_.add(step, [this] { foundRows_.flush(); });
}

void SourceAdder::addFromCommandLine(const QStringList& arguments) {
    QStringList paths;
    for (const QString& argument : arguments)
        paths << shell::pathOfArgument(argument);
    addDropped(paths);
}

std::shared_ptr<TreeScan> SourceAdder::droppedTreeScan(const QString& folder) {
    // A folder that cannot be listed is passed over.
    const auto list = [](const QString& current) {
        try {
            return listFolderFiles(current, QStringLiteral("*.*"));
        } catch (const shell::Failure&) {
            return QStringList();
        }
    };
    return std::make_shared<TreeScan>(folder, list,
                                      [this](const QString& path) { foundRows_.append(path); });
}

void SourceAdder::addSamples() {
    shell::Trap trap(platform_.messages, QStringLiteral("Form1.PushButton5_Click"));
    const QString sampleFolder = appFolder_ + QStringLiteral("/Samples");
    const QStringList names =
        trap.at(kListSamples, [&] { return listFolderFiles(sampleFolder, QStringLiteral("*.*")); });
    foundRows_.flush();
    for (const QString& name : names)
        rows_.appendRow(sampleFolder + kSeparator + name);
    const bool open = trap.at(kAskToOpen, [&] {
        return platform_.messages.show(
                   QStringLiteral("Would you like this software to open the folder where these "
                                  "sample files are stored (so that you can view them before "
                                  "working with them)?"),
                   QStringLiteral("Ondavell"), platform::MsgIcon::None,
                   platform::MsgButtons::YesNo) == platform::MsgAnswer::Yes;
    });
    if (open)
        trap.at(kOpenSampleFolder,
                [&] { platform_.shell.openUrl(QUrl::fromLocalFile(sampleFolder + kSeparator)); });
}

} // namespace sources
