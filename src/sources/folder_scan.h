#pragma once
// The folder picker and the folder scans behind the folder button, drops on the source
// list and the sample files.
//
// A folder collection is an ordered list of folder paths, each ending in '/'.

#include <QString>
#include <QStringList>
#include <functional>

namespace platform {
class FileDialogs;
}

namespace sources {

// Asks for a folder, starting at `startFolder`. Returns its path without a trailing '/'
// (the root stays "/"), or "" when the user cancelled.
QString browseForFolder(platform::FileDialogs& dialogs, const QString& prompt,
                        const QString& startFolder);

// Appends to `folders` every folder below the ones it holds, level by level: all
// first-level subfolders (grouped by parent in the parents' order, each group in
// natural name order), then all second-level ones, and so on; only the first level when
// `recurse` is false. Hidden (dot) folders and folders whose names are not valid UTF-8
// are not entered, nor is anything below them. Links to folders are followed, but no
// folder is entered twice, so link loops end. A folder that cannot be read gives no
// subfolders. Pending events are processed as the scan goes on.
// `stopRequested`, when given, ends the scan early once it answers true.
void collectSubfolders(QStringList& folders, bool recurse,
                       const std::function<bool()>& stopRequested = {});

// The names of the files in `folder` that match the wildcard `pattern` ('*' any run,
// '?' one character, letter case ignored; a trailing ".*" also matches names without
// a dot, so "*.*" matches every file), in natural name order ("Track 2" before
// "Track 10", letter case ignored). Regular files and links to them only, hidden ones
// included; never folders, FIFOs, sockets, devices or links to them, nor names that are
// not valid UTF-8. A folder that does not exist gives no names; one that exists but
// cannot be listed raises shell::Failure.
QStringList listFolderFiles(const QString& folder, const QString& pattern);

// Lists the files of one folder, given without a trailing '/'; may raise shell::Failure.
using FolderLister = std::function<QStringList(const QString& folder)>;

// Hands `take` the path of every file `list` gives for each folder of `folders` (each
// ending in '/'), folder by folder, except names that start with '~' (the scans leave
// them out). Stops once `stopRequested`, when given, answers true.
void forEachScannedFile(const QStringList& folders, const FolderLister& list,
                        const std::function<void(const QString& path)>& take,
                        const std::function<bool()>& stopRequested = {});

inline const QString kFlacPattern = QStringLiteral("*.flac");

// Every ".flac" file of the folder tree at `folder` (without a trailing '/'), found
// as the folder button finds them: folder by folder in level order, each in natural
// name order, hidden folders and '~' names left out. A folder that cannot be listed
// is handed to `unlisted` with the reason and passed over.
QStringList
flacFilesInTree(const QString& folder,
                const std::function<void(const QString& folder, const QString& reason)>& unlisted,
                const std::function<bool()>& stopRequested = {});

// Processes pending events when the last pass is kPassIntervalMs or more ago.
// Long scans call it often; it costs a clock read when no pass is due.
void keepResponsive();
constexpr int kPassIntervalMs = 25;

} // namespace sources
