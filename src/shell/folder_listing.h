#pragma once
// Reading a folder's entries and putting names in the order a file manager shows them.

#include <QCollator>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace shell {

// What an entry is, links followed: a link counts as what it leads to.
enum class EntryKind { RegularFile, Folder, Other };

struct FolderEntry {
    QString name;
    EntryKind kind;
    // For a link of another user's, which is never followed (its kind is Other): what it
    // leads to, so that a scan can say what it passed over.
    std::optional<EntryKind> othersLinkTo = std::nullopt;
};

// The entries of `folder` except "." and "..", in the file system's order; only those of
// the kind `wanted` when it is given. FIFOs, sockets, devices, dangling links, links to
// any of them and links of other users are EntryKind::Other. A name that is not valid UTF-8 is left
// out: its decoded text names another file or none, so nothing could be opened by it. Answers
// nullopt when the folder cannot be opened or searched, with the system's reason (an
// errno value) in `openError` when given.
std::optional<QList<FolderEntry>> readFolder(const QString& folder,
                                             std::optional<EntryKind> wanted = std::nullopt,
                                             int* openError = nullptr);

// Natural order in the user's language, letter case ignored; the C locale has no such
// order, so English stands in for it.
const QCollator& nameCollator();

// Sorts names in natural order, letter case ignored: "Track 2" before "Track 10",
// "b" before "C". Names that compare equal so keep a fixed order among themselves.
void sortByName(QStringList& names);

} // namespace shell
