#include "shell/folder_listing.h"

#include <QCollator>
#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

// The name as text, or nullopt when its bytes are not valid UTF-8.
std::optional<QString> exactName(const char* bytes) {
    QString name = QString::fromUtf8(bytes);
    // Invalid bytes decode to U+FFFD; a name may also hold that character by right.
    if (!name.contains(QChar(QChar::ReplacementCharacter)))
        return name;
    QStringDecoder strict(QStringDecoder::Utf8);
    name = strict.decode(QByteArrayView(bytes));
    if (strict.hasError())
        return std::nullopt;
    return name;
}

EntryKind kindOf(int folderDescriptor, const dirent& entry) {
    switch (entry.d_type) {
    case DT_REG:
        return EntryKind::RegularFile;
    case DT_DIR:
        return EntryKind::Folder;
    case DT_LNK:
    case DT_UNKNOWN:
        break; // what it leads to decides
    default:
        return EntryKind::Other;
    }
    struct stat status {};
    if (::fstatat(folderDescriptor, entry.d_name, &status, 0) != 0)
        return EntryKind::Other;
    if (S_ISREG(status.st_mode))
        return EntryKind::RegularFile;
    if (S_ISDIR(status.st_mode))
        return EntryKind::Folder;
    return EntryKind::Other;
}

// Natural order in the user's language; the C locale has no such order, so English
// stands in for it.
const QCollator& nameCollator() {
    static const QCollator collator = [] {
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        QCollator made(locale);
        made.setNumericMode(true);
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator;
}

constexpr qsizetype kFewNames = 16;

} // namespace

std::optional<QList<FolderEntry>> readFolder(const QString& folder, std::optional<EntryKind> wanted,
                                             int* openError) {
    DIR* listing = ::opendir(QFile::encodeName(folder).constData());
    if (!listing) {
        if (openError)
            *openError = errno;
        return std::nullopt;
    }
    const int descriptor = ::dirfd(listing);
    // A folder that may be read but not searched holds nothing that could be opened.
    if (::faccessat(descriptor, ".", X_OK, 0) != 0) {
        if (openError)
            *openError = errno;
        ::closedir(listing);
        return std::nullopt;
    }
    QList<FolderEntry> entries;
    while (const dirent* entry = ::readdir(listing)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        const EntryKind kind = kindOf(descriptor, *entry);
        // Only what is wanted is decoded: a scan for folders passes over thousands of files.
        if (wanted && kind != *wanted)
            continue;
        if (std::optional<QString> text = exactName(name))
            entries.push_back({std::move(*text), kind});
    }
    ::closedir(listing);
    return entries;
}

void sortByName(QStringList& names) {
    if (names.size() < 2)
        return;
    const QCollator& collator = nameCollator();
    // A few names (an album) are quicker to collate in place than to make keys for.
    if (names.size() <= kFewNames) {
        std::sort(names.begin(), names.end(), [&](const QString& left, const QString& right) {
            const int order = collator.compare(left, right);
            return order != 0 ? order < 0 : left < right;
        });
        return;
    }
    // One key per name: comparing keys is much cheaper than collating names anew in
    // every comparison.
    struct Keyed {
        QCollatorSortKey key;
        QString name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (QString& name : names)
        keyed.push_back({collator.sortKey(name), std::move(name)});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& left, const Keyed& right) {
        const int order = left.key.compare(right.key);
        return order != 0 ? order < 0 : left.name < right.name;
    });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[size_t(i)].name);
}

} // namespace shell
