// Adding files to the source list: the file dialog, a whole folder tree, drops, and
// the sample files.
#include "shell/error_report.h"
#include "sources/add_folder.h"
#include "ui/main_window.h"

#include <QFileInfo>

namespace {

const QLatin1Char kSeparator('/');

bool leftOutOfScans(const QString& name) {
    return name.startsWith(QLatin1Char('~'));
}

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

// Appends every file of the tree below `folder` except "~" names, folder by folder
// in level order. A folder whose listing fails is skipped.
void addDroppedTree(ui::ListView& list, const QString& folder,
                    const std::function<bool()>& stopRequested) {
    QStringList folders{folder + kSeparator};
    sources::collectSubfolders(folders, true, stopRequested);
    for (QString current : std::as_const(folders)) {
        if (stopRequested())
            return;
        current.chop(1);
        sources::FileNameArray names;
        try {
            names = sources::listFolderFiles(current, QStringLiteral("*.*"));
        } catch (const shell::Failure&) {
            continue;
        }
        for (int i = 1; i <= names.highestIndex(); ++i) {
            if (!leftOutOfScans(names.name(i)))
                list.addRow(current + kSeparator + names.name(i));
            sources::keepResponsive();
        }
    }
}

} // namespace

void MainWindow::addFiles() {
    // Every picked path becomes a row, in the order picked; a cancel picks nothing.
    const QStringList picked = context_.platform.dialogs.openFiles(
        QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files"),
        QStringLiteral("Flac Files (*.flac)"));
    for (const QString& path : picked)
        sourceList->addRow(path);
}

void MainWindow::addFolder() {
    shell::Trap trap(context_.platform.messages, QStringLiteral("Form1.PushButton3_Click"));
    const auto closing = [this] { return context_.lifetime.ending(); };
    const QString folder = trap.at(100, [&] {
        return sources::browseForFolder(context_.platform.dialogs,
                                        QStringLiteral("Please select folder to add:"));
    });
    if (trap.at(102, [&] { return folder.isEmpty(); }))
        return;
    trap.at(104, [&] { pointer().set(pointer_value::kBusy); });
    QStringList folders;
    trap.at(106, [&] { folders = QStringList{folder + kSeparator}; });
    trap.at(108, [&] { sources::collectSubfolders(folders, true, closing); });
    trap.reach(110);
    for (QString current : std::as_const(folders)) {
        if (closing())
            break;
        trap.at(112, [&] { current.chop(1); });
        const sources::FileNameArray names = trap.at(
            114, [&] { return sources::listFolderFiles(current, QStringLiteral("*.flac")); });
        trap.reach(116);
        for (int i = 1; i <= names.highestIndex(); ++i) {
            if (trap.at(118, [&] { return !leftOutOfScans(names.name(i)); })) {
                QString path;
                trap.at(120, [&] { path = current + kSeparator + names.name(i); });
                trap.at(122, [&] { sourceList->addRow(path); });
            }
            trap.reach(124);
            sources::keepResponsive();
        }
        trap.reach(124);
    }
    trap.at(126, [&] { pointer().set(pointer_value::kDefault); });
}

void MainWindow::addDropped(const QStringList& paths) {
    const auto closing = [this] { return context_.lifetime.ending(); };
    // A drop has no trap of its own; whatever escapes becomes one plain message.
    shell::runGuarded(context_.platform.messages, [&] {
        for (const QString& path : paths) {
            if (closing())
                return;
            switch (classifyDropped(path)) {
            case DroppedKind::Folder:
                addDroppedTree(*sourceList, path, closing);
                break;
            case DroppedKind::File:
                sourceList->addRow(path);
                break;
            case DroppedKind::Skip:
                break;
            }
        }
    });
}

void MainWindow::addSamples() {
    shell::Trap trap(context_.platform.messages, QStringLiteral("Form1.PushButton5_Click"));
    const QString sampleFolder = context_.appFolder + QStringLiteral("/Samples");
    const sources::FileNameArray names =
        trap.at(100, [&] { return sources::listFolderFiles(sampleFolder, QStringLiteral("*.*")); });
    trap.reach(102);
    for (int i = 1; i <= names.highestIndex(); ++i)
        trap.at(104, [&] { sourceList->addRow(sampleFolder + kSeparator + names.name(i)); });
    const bool open = trap.at(106, [&] {
        return context_.platform.messages.show(
                   QStringLiteral("Would you like this software to open the folder where these "
                                  "sample files are stored (so that you can view them before "
                                  "working with them)?"),
                   QStringLiteral("Ondavell"), platform::MsgIcon::None,
                   platform::MsgButtons::YesNo) == platform::MsgAnswer::Yes;
    });
    if (!open)
        return;
    trap.at(108, [&] {
        context_.platform.shell.openUrl(QUrl::fromLocalFile(sampleFolder + kSeparator));
    });
}
