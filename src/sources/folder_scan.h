#pragma once
// The folder picker and the folder scans behind the folder button, drops on the source
// list and the sample files.
//
// A folder collection is an ordered list of folder paths, each ending in '/'.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <set>
#include <utility>

namespace platform {
class FileDialogs;
}
namespace shell {
struct FolderEntry;
}

namespace sources {

// How many levels of folders below a picked folder a scan enters: deeper ones are passed
// over, so that a folder chain of any depth takes bounded time and memory.
inline constexpr int kDeepestFolders = 256;

// Asks for a folder, starting at `startFolder`. Returns its path without a trailing '/'
// (the root stays "/"), or "" when the user cancelled.
QString browseForFolder(platform::FileDialogs& dialogs, const QString& prompt,
                        const QString& startFolder);

// Appends to `folders` every folder below the ones it holds, level by level: all
// first-level subfolders (grouped by parent in the parents' order, each group in
// natural name order), then all second-level ones, and so on; only the first level when
// `recurse` is false. Hidden (dot) folders and folders whose names are not valid UTF-8
// are not entered, nor is anything below them, nor anything more than kDeepestFolders
// levels down. Links to folders of the user's own are followed, but no folder is entered
// twice, so link loops end. A folder that cannot be read gives no
// subfolders. `stopRequested`, when given, ends the scan early (leaving `folders` as it
// was) once it answers true.
void collectSubfolders(QStringList& folders, bool recurse,
                       const std::function<bool()>& stopRequested = {});

// The same collection taken one folder read at a time, so that a long scan can be
// spread over many turns of an event loop.
class SubfolderCollector {
  public:
    SubfolderCollector(QStringList folders, bool recurse);
    // Reads the subfolders of the next folder; answers false once every level is read.
    bool step();
    // The folders given, then every subfolder found; complete once step() answered false.
    QStringList folders() const { return given_ + found_; }
    // Hears each subfolder whose path is longer than the system takes: it cannot be
    // entered by its path, so it is not collected.
    void whenTooLong(std::function<void(const QString& folder)> heard) {
        tooLong_ = std::move(heard);
    }

  private:
    void readSubfolders(const QString& parent);

    QStringList given_;
    QStringList found_;
    QStringList level_; // the folders whose subfolders are being read
    qsizetype position_ = 0;
    QStringList next_; // what the level read so far has given
    bool recurse_;
    int levels_ = 0; // read so far below the given folders
    std::set<std::pair<quint64, quint64>> entered_;
    std::function<void(const QString& folder)> tooLong_;
};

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

// The scan of one folder tree, one folder read at a time: first the subfolders are
// collected (as collectSubfolders does), then each folder's files are listed, folder by
// folder, and every path is handed on except names that start with '~'.
class TreeScan {
  public:
    using Take = std::function<void(const QString& path)>;
    // Runs one read of the subfolder collection and answers whether it went through. A
    // read that fails ends the collection: only the picked folder itself is listed.
    using CollectionGuard = std::function<bool(const std::function<void()>& read)>;

    // `folder` is given without a trailing '/'. Without a guard a failing read escapes.
    TreeScan(const QString& folder, FolderLister list, Take take, CollectionGuard guard = {});
    // Reads one folder; answers false once the whole tree is done.
    bool step();
    // See SubfolderCollector::whenTooLong().
    void whenTooLong(std::function<void(const QString& folder)> heard) {
        collector_.whenTooLong(std::move(heard));
    }

  private:
    SubfolderCollector collector_;
    FolderLister list_;
    Take take_;
    CollectionGuard guard_;
    bool collecting_ = true;
    QStringList folders_;
    qsizetype next_ = 0;
};

inline const QString kFlacPattern = QStringLiteral("*.flac");

// The scan flacFilesInTree makes, one folder read at a time: `take` hears each file of
// a folder as that folder is read, in the order TreeScan gives (level by level, each
// level's folders grouped by parent, each group and each folder's files in natural name
// order). Each folder is read once, for its subfolders and its files alike, and only the
// folders still to read are kept, so that a tree of any size is walked in little memory.
class FlacTreeScan {
  public:
    using Unlisted = std::function<void(const QString& folder, const QString& reason)>;
    // `tooLong`, when given, hears each folder whose path is longer than the system takes.
    FlacTreeScan(const QString& folder, Unlisted unlisted, TreeScan::Take take,
                 std::function<void(const QString& folder)> tooLong = {});
    // Reads one folder; answers false once the whole tree is done.
    bool step();
    // Hears each folder more than kDeepestFolders levels below the tree's top: it is not
    // entered.
    void whenTooDeep(std::function<void(const QString& folder)> heard) {
        tooDeep_ = std::move(heard);
    }
    // Hears each link of another user's that leads to a folder or stands for a FLAC file:
    // it is not followed.
    void whenOthersLink(std::function<void(const QString& path)> heard) {
        othersLink_ = std::move(heard);
    }

  private:
    void passOverOthersLink(const QString& base, const shell::FolderEntry& entry) const;

    Unlisted unlisted_;
    TreeScan::Take take_;
    std::deque<QString> waiting_; // folders to read, each ending in '/'
    std::set<std::pair<quint64, quint64>> entered_;
    std::function<void(const QString& folder)> tooLong_;
    std::function<void(const QString& path)> othersLink_;
    std::function<void(const QString& folder)> tooDeep_;
    qsizetype topSeparators_ = 0; // in the tree's top folder's path, its last '/' included
};

// Every ".flac" file of the folder tree at `folder` (without a trailing '/'), found
// as the folder button finds them: folder by folder in level order, each in natural
// name order, hidden folders and '~' names left out. A folder that cannot be listed
// is handed to `unlisted` with the reason and passed over, and one whose path is longer
// than the system takes to `tooLong`. Lists the whole tree before it returns, without
// processing events.
QStringList
flacFilesInTree(const QString& folder,
                const std::function<void(const QString& folder, const QString& reason)>& unlisted,
                const std::function<void(const QString& folder)>& tooLong = {},
                const std::function<bool()>& stopRequested = {});

} // namespace sources
