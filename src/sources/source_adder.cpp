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
enum FolderTreeStep { kPickFolder = 100, kCollectSubfolders = 108, kListFolder = 114 };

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
    : platform_(platform), lifetime_(lifetime), appFolder_(std::move(appFolder)), rows_(rows),
      busy_(busy), nameRefused_(printRefusedName) {}

bool SourceAdder::closing() const {
    return lifetime_.ending();
}

// The folder last picked from while it is still there; a vanished one falls back to home.
QString SourceAdder::startFolder() const {
    const QString remembered =
        shell::readSetting(platform_.settings, shell::kKeyLastSourceFolder, QString());
    return QFileInfo(remembered).isDir() ? remembered : QDir::homePath();
}

void SourceAdder::rememberStartFolder(const QString& folder) {
    shell::saveSetting(platform_.settings, shell::kKeyLastSourceFolder, folder);
}

void SourceAdder::addFiles() {
    const QStringList picked = platform_.dialogs.openFiles(
        QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files"),
        QStringLiteral("Flac Files (*.flac)"), startFolder());
    for (const QString& path : picked)
        rows_.appendRow(path);
    if (!picked.isEmpty())
        rememberStartFolder(QFileInfo(picked.first()).absolutePath());
}

void SourceAdder::addFolderTree() {
    shell::Trap trap(platform_.messages, QStringLiteral("Form1.PushButton3_Click"));
    const QString start = startFolder();
    const QString folder = trap.at(kPickFolder, [&] {
        return browseForFolder(platform_.dialogs, QStringLiteral("Please select folder to add:"),
                               start);
    });
    if (folder.isEmpty())
        return;
    busy_.setBusy(true);
    QStringList folders{folder + kSeparator};
    trap.at(kCollectSubfolders,
            [&] { collectSubfolders(folders, true, [this] { return closing(); }); });
    appendFilesOf(folders, [&](const QString& current) {
        return trap.at(kListFolder, [&] { return listFolderFiles(current, kFlacPattern); });
    });
    busy_.setBusy(false);
    // Written once the rows are in: the write can take a while, and a click that waits
    // for it then finds the whole tree in the list.
    rememberStartFolder(folder);
}

void SourceAdder::addDropped(const QStringList& paths) {
    // A drop has no trap of its own; whatever escapes becomes one plain message.
    shell::runGuarded(platform_.messages, [&] {
        for (const QString& path : paths) {
            if (closing())
                return;
            if (shell::isRefusedName(path)) {
                nameRefused_(shell::refusedNameShown(path));
                continue;
            }
            switch (classifyDropped(path)) {
            case DroppedKind::Folder:
                addDroppedTree(path);
                break;
            case DroppedKind::File:
                rows_.appendRow(path);
                break;
            case DroppedKind::Skip:
                break;
            }
        }
    });
}

void SourceAdder::addFromCommandLine(const QStringList& arguments) {
    QStringList paths;
    for (const QString& argument : arguments)
        paths << shell::pathOfArgument(argument);
    addDropped(paths);
}

void SourceAdder::addDroppedTree(const QString& folder) {
    QStringList folders{folder + kSeparator};
    collectSubfolders(folders, true, [this] { return closing(); });
    // A folder that cannot be listed is passed over.
    appendFilesOf(folders, [](const QString& current) {
        try {
            return listFolderFiles(current, QStringLiteral("*.*"));
        } catch (const shell::Failure&) {
            return QStringList();
        }
    });
}

void SourceAdder::appendFilesOf(const QStringList& folders, const FolderLister& list) {
    forEachScannedFile(
        folders, list, [this](const QString& path) { rows_.appendRow(path); },
        [this] { return closing(); });
}

void SourceAdder::addSamples() {
    shell::Trap trap(platform_.messages, QStringLiteral("Form1.PushButton5_Click"));
    const QString sampleFolder = appFolder_ + QStringLiteral("/Samples");
    const QStringList names =
        trap.at(kListSamples, [&] { return listFolderFiles(sampleFolder, QStringLiteral("*.*")); });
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
