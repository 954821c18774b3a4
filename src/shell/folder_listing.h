#pragma once
// Reading a folder's entries and putting names in the order a file manager shows them.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace shell {

// What an entry is, links followed: a link counts as what it leads to.
enum class EntryKind { RegularFile, Folder, Other };

struct FolderEntry {
    QString name;
    EntryKind kind;
};

// The entries of `folder` except "." and "..", in the file system's order. FIFOs,
// sockets, devices, dangling links and links to any of them are EntryKind::Other. A
// name that is not valid UTF-8 is left out: its decoded text names another file or
// none, so nothing could be opened by it. `afterEachEntry`, when given, runs after every
// entry read. Answers nullopt when the folder cannot be opened.
std::optional<QList<FolderEntry>> readFolder(const QString& folder,
                                             const std::function<void()>& afterEachEntry = {});

// Sorts names in natural order, letter case ignored: "Track 2" before "Track 10",
// "b" before "C". Names that compare equal so keep a fixed order among themselves.
void sortByName(QStringList& names);

} // namespace shell
