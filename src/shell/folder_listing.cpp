#include "shell/folder_listing.h"
#include "shell/handed_files.h"

#include <QCollator>
#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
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

EntryKind kindOfStatus(const struct stat& status) {
    if (S_ISREG(status.st_mode))
        return EntryKind::RegularFile;
    if (S_ISDIR(status.st_mode))
        return EntryKind::Folder;
    return EntryKind::Other;
}

// What the entry is, links of the user's own followed; a link of another user's is
// Other, with what it leads to in `othersLinkTo`.
EntryKind kindOf(int folderDescriptor, const dirent& entry,
                 std::optional<EntryKind>& othersLinkTo) {
    switch (entry.d_type) {
    case DT_REG:
        return EntryKind::RegularFile;
    case DT_DIR:
        return EntryKind::Folder;
    case DT_LNK:
    case DT_UNKNOWN:
        break; // the link's owner and what it leads to decide
    default:
        return EntryKind::Other;
    }
    struct stat status {};
    if (::fstatat(folderDescriptor, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return EntryKind::Other;
    const bool others = isOthersLink(status);
    if (S_ISLNK(status.st_mode) && ::fstatat(folderDescriptor, entry.d_name, &status, 0) != 0)
        return EntryKind::Other;
    if (!others)
        return kindOfStatus(status);
    othersLinkTo = kindOfStatus(status);
    return EntryKind::Other;
}

} // namespace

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

namespace {

constexpr qsizetype kFewNames = 16;

// The collator's own order for names of printable ASCII characters, without calling ICU:
// each character ranked as the collator ranks it alone (a letter and its other case
// alike), runs of digits compared by value with leading zeros left out, as numeric
// collation does. It holds only where the language tailors no ASCII letters (no "ch"
// or "aa" counted as one letter): elsewhere every name goes to the collator.
class AsciiOrder {
  public:
    static const AsciiOrder* of(const QCollator& collator) {
        static const std::optional<AsciiOrder> order = made(collator);
        return order ? &*order : nullptr;
    }

    bool covers(QStringView name) const {
        qsizetype digits = 0;
        for (const QChar c : name) {
            if (c.unicode() < kFirst || c.unicode() > kLast)
                return false;
            digits = isDigit(c) ? digits + 1 : 0;
            // The collator splits very long numbers; such names go to it.
            if (digits > kLongestNumber)
                return false;
        }
        return true;
    }

    // Both names covered.
    int compare(QStringView left, QStringView right) const {
        qsizetype i = 0;
        qsizetype j = 0;
        while (i < left.size() && j < right.size()) {
            if (isDigit(left[i]) && isDigit(right[j])) {
                const QStringView a = number(left, i);
                const QStringView b = number(right, j);
                if (a.size() != b.size())
                    return a.size() < b.size() ? -1 : 1;
                if (const int order = a.compare(b))
                    return order < 0 ? -1 : 1;
                continue;
            }
            const int a = rank_[left[i++].unicode() - kFirst];
            const int b = rank_[right[j++].unicode() - kFirst];
            if (a != b)
                return a < b ? -1 : 1;
        }
        return int(i < left.size()) - int(j < right.size());
    }

  private:
    static constexpr char16_t kFirst = 0x20; // space: control characters are ignorable
    static constexpr char16_t kLast = 0x7e;
    static constexpr qsizetype kLongestNumber = 200;

    static bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

    // The significant digits of the number at `at`, which moves past it.
    static QStringView number(QStringView name, qsizetype& at) {
        while (at < name.size() && name[at] == QLatin1Char('0'))
            ++at;
        const qsizetype start = at;
        while (at < name.size() && isDigit(name[at]))
            ++at;
        return name.mid(start, at - start);
    }

    static std::optional<AsciiOrder> made(const QCollator& collator) {
        static const QList<QLocale::Language> untailored = {
            QLocale::English, QLocale::German,     QLocale::French, QLocale::Italian,
            QLocale::Dutch,   QLocale::Portuguese, QLocale::Spanish};
        if (!untailored.contains(collator.locale().language()))
            return std::nullopt;
        QStringList characters;
        for (char16_t c = kFirst; c <= kLast; ++c)
            characters << QString(QChar(c));
        std::stable_sort(
            characters.begin(), characters.end(),
            [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
        AsciiOrder order;
        int rank = 0;
        for (qsizetype i = 0; i < characters.size(); ++i) {
            if (i > 0 && collator.compare(characters[i - 1], characters[i]) != 0)
                ++rank;
            order.rank_[characters[i].at(0).unicode() - kFirst] = rank;
        }
        // A number sorts as its digits do against any other character: that needs the
        // ten digits side by side, in their order.
        for (char16_t digit = '1'; digit <= '9'; ++digit)
            if (order.rank_[digit - kFirst] != order.rank_[digit - 1 - kFirst] + 1)
                return std::nullopt;
        return order;
    }

    std::array<int, kLast - kFirst + 1> rank_{};
};

bool nameBefore(const QCollator& collator, const AsciiOrder* ascii, const QString& left,
                const QString& right) {
    const int order = ascii ? ascii->compare(left, right) : collator.compare(left, right);
    return order != 0 ? order < 0 : left < right;
}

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
        std::optional<EntryKind> othersLinkTo;
        const EntryKind kind = kindOf(descriptor, *entry, othersLinkTo);
        // Only what is wanted is decoded: a scan for folders passes over thousands of files.
        if (wanted && kind != *wanted)
            continue;
        if (std::optional<QString> text = exactName(name))
            entries.push_back({std::move(*text), kind, othersLinkTo});
    }
    ::closedir(listing);
    return entries;
}

void sortByName(QStringList& names) {
    if (names.size() < 2)
        return;
    const QCollator& collator = nameCollator();
    // Most names are plain ASCII, which is ordered here much faster than by ICU; a few
    // names (an album) are quicker to collate in place than to make keys for.
    const AsciiOrder* ascii = AsciiOrder::of(collator);
    if (ascii && !std::all_of(names.cbegin(), names.cend(),
                              [&](const QString& name) { return ascii->covers(name); }))
        ascii = nullptr;
    if (ascii || names.size() <= kFewNames) {
        std::sort(names.begin(), names.end(), [&](const QString& left, const QString& right) {
            return nameBefore(collator, ascii, left, right);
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
