#pragma once
// The four ways of adding to the source list: the file dialog, a whole folder tree, paths
// dropped on the list, and the sample files beside the program.

#include "platform/platform.h"
#include "shell/views.h"
#include "sources/folder_scan.h"
#include "sources/paced_rows.h"
#include "sources/step_queue.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace shell {
class Lifetime;
}

namespace sources {

// The line on standard error for a name that is not UTF-8 and so is not added.
void printRefusedName(const QString& shown);

class SourceAdder {
  public:
    // Rows go to `rows`; `busy` shows the working pointer while a folder tree is scanned.
    // The samples are in "Samples" inside `appFolder` (given without a trailing '/').
    SourceAdder(platform::Platform& platform, shell::Lifetime& lifetime, QString appFolder,
                shell::RowSink& rows, shell::BusyPointer& busy);

    // Every file picked in the file dialog, in the order picked; a cancel adds nothing.
    // The dialog and the folder picker start where the user last picked from (the first
    // picked file's folder, or the picked folder), remembered across runs, else at home.
    void addFiles();
    // Every ".flac" file of a picked folder tree, folder by folder in level order, except
    // names that start with '~'. A folder that cannot be listed is reported and skipped.
    // The folder is asked for at once; its rows come from the event loop, after those of
    // any folder tree or drop still being added.
    void addFolderTree();
    // Dropped files as they are and every file of dropped folder trees, in the order of
    // the drop, after whatever is still being added. Whatever cannot be read is skipped
    // without a word; a name that is not UTF-8 is refused as the folder scans leave it
    // out.
    void addDropped(const QStringList& paths);
    // What the program's command line names (paths, file:// URLs), as a drop of them.
    void addFromCommandLine(const QStringList& arguments);
    // Every file of the sample folder, then the offer to open that folder.
    void addSamples();

    // Whether folder trees or drops are still being added.
    bool adding() const { return queue_.busy(); }
    // `allAdded` runs each time the last folder tree or drop has been added.
    void setAllAdded(std::function<void()> allAdded) { queue_.setIdle(std::move(allAdded)); }
    // Hears of each name refused because it is not UTF-8 (shown with "\xHH" for its
    // other bytes); by default one line on standard error.
    void setNameRefused(std::function<void(const QString& shown)> refused) {
        nameRefused_ = std::move(refused);
    }

  private:
    std::shared_ptr<TreeScan> droppedTreeScan(const QString& folder);
    void folderTreeAdded(const QString& folder);
    QString startFolder() const;
    void rememberStartFolder(const QString& folder);

    platform::Platform& platform_;
    QString appFolder_;
    shell::RowSink& rows_;
    // What the folder trees and drops find; the dialog and the samples add at once.
    PacedRows foundRows_{rows_};
    shell::BusyPointer& busy_;
    StepQueue queue_;
    std::function<void(const QString& shown)> nameRefused_;
    // Folder button scans queued or running: the busy pointer shows while there are any.
    int folderScans_ = 0;
    // The folder last picked by the folder button until its scan has stored it.
    QString pickedFolder_;
};

} // namespace sources
