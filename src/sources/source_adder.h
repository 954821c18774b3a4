#pragma once
// The four ways of adding to the source list: the file dialog, a whole folder tree, paths
// dropped on the list, and the sample files beside the program.

#include "platform/platform.h"
#include "shell/views.h"
#include "sources/folder_scan.h"

#include <QString>
#include <QStringList>
#include <functional>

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
    void addFolderTree();
    // Dropped files as they are and every file of dropped folder trees, in the order of
    // the drop. Whatever cannot be read is skipped without a word; a name that is not
    // UTF-8 is refused as the folder scans leave it out.
    void addDropped(const QStringList& paths);
    // What the program's command line names (paths, file:// URLs), as a drop of them.
    void addFromCommandLine(const QStringList& arguments);
    // Every file of the sample folder, then the offer to open that folder.
    void addSamples();

    // Hears of each name refused because it is not UTF-8 (shown with "\xHH" for its
    // other bytes); by default one line on standard error.
    void setNameRefused(std::function<void(const QString& shown)> refused) {
        nameRefused_ = std::move(refused);
    }

  private:
    void addDroppedTree(const QString& folder);
    // Appends the files `list` gives for each folder of `folders` (each ending in '/'),
    // except names that start with '~'.
    void appendFilesOf(const QStringList& folders, const FolderLister& list);
    bool closing() const;
    QString startFolder() const;
    void rememberStartFolder(const QString& folder);

    platform::Platform& platform_;
    shell::Lifetime& lifetime_;
    QString appFolder_;
    shell::RowSink& rows_;
    shell::BusyPointer& busy_;
    std::function<void(const QString& shown)> nameRefused_;
};

} // namespace sources
