#include "sources/folder_scan.h"
#include "platform/platform.h"
#include "shell/failure.h"
#include "shell/folder_listing.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <climits>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace sources {

namespace {

const QLatin1Char kSeparator('/');

// What identifies a folder however it was reached (through links or bind mounts).
using FolderIdentity = std::pair<quint64, quint64>;

std::optional<FolderIdentity> folderIdentity(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    return FolderIdentity{quint64(status.st_dev), quint64(status.st_ino)};
#else
    const QFileInfo info(path);
    if (!info.isDir())
        return std::nullopt;
    return FolderIdentity{qHash(info.canonicalFilePath()), 0};
#endif
}

bool hidden(const QString& name) {
    return name.startsWith(QLatin1Char('.'));
}

// The wildcard as its platform reads it: letter case ignored, and a trailing ".*" also
// takes names without a dot. "*.*" takes every name, and "*" before a plain ending (the
// scans' "*.flac") is a test of the ending; anything else is matched as a pattern.
class Wildcard {
  public:
    explicit Wildcard(const QString& pattern) {
        if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) {
            any_ = true;
            return;
        }
        const QString rest = pattern.mid(1);
        if (pattern.startsWith(QLatin1Char('*')) && !rest.contains(QLatin1Char('*')) &&
            !rest.contains(QLatin1Char('?')) && !rest.contains(QLatin1Char('['))) {
            ending_ = rest;
            return;
        }
        matchers_ << QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
        if (pattern.endsWith(QLatin1String(".*")))
            matchers_ << QRegularExpression::fromWildcard(pattern.chopped(2), Qt::CaseInsensitive);
    }

    bool matches(const QString& name) const {
        if (any_)
            return true;
        if (!ending_.isNull())
            return name.endsWith(ending_, Qt::CaseInsensitive);
        return std::any_of(
            matchers_.begin(), matchers_.end(),
            [&](const QRegularExpression& matcher) { return matcher.match(name).hasMatch(); });
    }

  private:
    bool any_ = false;
    QString ending_;
    QList<QRegularExpression> matchers_;
};

// Made once per pattern: a scan lists thousands of folders with the same one.
const Wildcard& wildcard(const QString& pattern) {
    static QHash<QString, Wildcard> made;
    auto found = made.constFind(pattern);
    if (found != made.constEnd())
        return *found;
    return *made.insert(pattern, Wildcard(pattern));
}

// Hands on, in natural name order and each ending in '/', the subfolders `names` of
// `parent` that are not entered yet, and notes them as entered: a folder reached twice
// (through a link) is entered once, so link loops end.
// `tooLong`, when given, hears each whose path is longer than the system takes.
template <class Add>
void enterNew(QStringList& names, const QString& parent, std::set<FolderIdentity>& entered,
              Add&& add, const std::function<void(const QString& folder)>& tooLong) {
    shell::sortByName(names);
    for (const QString& name : std::as_const(names)) {
        const QString path = parent + name;
        const auto identity = folderIdentity(path);
        if (identity && entered.insert(*identity).second)
            add(path + kSeparator);
        else if (!identity && tooLong && QFile::encodeName(path).size() >= PATH_MAX)
            tooLong(path);
    }
}

// For a folder that could not be read: raises shell::Failure with the reason, unless
// there is nothing at all at its path (a folder gone is no failure).
void failIfUnlistable(const QString& base) {
    // Asked about with its trailing separators, a file would pass for a missing folder.
    QString plain = base;
    while (plain.size() > 1 && plain.endsWith(kSeparator))
        plain.chop(1);
    const QFileInfo info(plain);
    if (!info.exists())
        return;
    if (!info.isDir())
        throw shell::Failure(QStringLiteral("Path not found"));
    throw shell::Failure(QStringLiteral("Permission denied"));
}

} // namespace

QString browseForFolder(platform::FileDialogs& dialogs, const QString& prompt,
                        const QString& startFolder) {
    QString folder = dialogs.browseForFolder(prompt, startFolder);
    // Whatever follows a NUL is not part of the path.
    const qsizetype nul = folder.indexOf(QChar(u'\0'));
    if (nul >= 0)
        folder.truncate(nul);
    return folder;
}

void collectSubfolders(QStringList& folders, bool recurse,
                       const std::function<bool()>& stopRequested) {
    SubfolderCollector collector(folders, recurse);
    do {
        if (stopRequested && stopRequested())
            return;
    } while (collector.step());
    folders = collector.folders();
}

SubfolderCollector::SubfolderCollector(QStringList folders, bool recurse)
    : given_(std::move(folders)), level_(given_), recurse_(recurse) {
    for (const QString& folder : std::as_const(given_))
        if (const auto identity = folderIdentity(folder))
            entered_.insert(*identity);
}

bool SubfolderCollector::step() {
    if (position_ < level_.size())
        readSubfolders(level_.at(position_++));
    if (position_ < level_.size())
        return true;
    // The level is read: its subfolders make the next one.
    found_ << next_;
    position_ = 0;
    level_.clear();
    if (!recurse_ || next_.isEmpty() || ++levels_ >= kDeepestFolders) {
        next_.clear();
        return false;
    }
    level_ = std::exchange(next_, {});
    return true;
}

void SubfolderCollector::readSubfolders(const QString& parent) {
    const auto entries = shell::readFolder(parent, shell::EntryKind::Folder);
    if (!entries)
        return;
    // Dot-folders are hidden and are left out; links to folders are followed.
    QStringList names;
    for (const shell::FolderEntry& entry : *entries)
        if (!hidden(entry.name))
            names << entry.name;
    enterNew(
        names, parent, entered_, [this](const QString& path) { next_ << path; }, tooLong_);
}

QStringList listFolderFiles(const QString& folder, const QString& pattern) {
    QString base = folder;
    if (!base.endsWith(kSeparator))
        base += kSeparator;
    // Regular files only: a FIFO or a device would block or never end a tool reading it.
    const auto entries = shell::readFolder(base, shell::EntryKind::RegularFile);
    if (!entries) {
        failIfUnlistable(base);
        return {};
    }
    const Wildcard& matcher = wildcard(pattern);
    QStringList names;
    for (const shell::FolderEntry& entry : *entries)
        if (matcher.matches(entry.name))
            names << entry.name;
    shell::sortByName(names);
    return names;
}

TreeScan::TreeScan(const QString& folder, FolderLister list, Take take, CollectionGuard guard)
    : collector_({folder + kSeparator}, true), list_(std::move(list)), take_(std::move(take)),
      guard_(std::move(guard)), folders_{folder + kSeparator} {}

bool TreeScan::step() {
    if (collecting_) {
        bool more = false;
        const auto read = [&] { more = collector_.step(); };
        bool readDone = true;
        if (guard_)
            readDone = guard_(read);
        else
            read();
        if (readDone && more)
            return true;
        collecting_ = false;
        if (readDone)
            folders_ = collector_.folders();
        return true;
    }
    if (next_ >= folders_.size())
        return false;
    QString current = folders_.at(next_++);
    current.chop(1);
    for (const QString& name : list_(current))
        if (!name.startsWith(QLatin1Char('~')))
            take_(current + kSeparator + name);
    return next_ < folders_.size();
}

FlacTreeScan::FlacTreeScan(const QString& folder, Unlisted unlisted, TreeScan::Take take,
                           std::function<void(const QString& folder)> tooLong)
    : unlisted_(std::move(unlisted)), take_(std::move(take)), tooLong_(std::move(tooLong)) {
    waiting_.push_back(folder + kSeparator);
    topSeparators_ = waiting_.back().count(kSeparator);
    if (const auto identity = folderIdentity(folder))
        entered_.insert(*identity);
}

bool FlacTreeScan::step() {
    if (waiting_.empty())
        return false;
    const QString base = std::move(waiting_.front());
    waiting_.pop_front();
    auto entries = shell::readFolder(base, std::nullopt);
    if (!entries) {
        try {
            failIfUnlistable(base);
        } catch (const shell::Failure& failure) {
            unlisted_(base.chopped(1), failure.description());
        }
        return !waiting_.empty();
    }
    const Wildcard& flac = wildcard(kFlacPattern);
    QStringList folders;
    QStringList files;
    // The names are taken over, not copied: a tree's worth of them.
    for (shell::FolderEntry& entry : *entries) {
        if (entry.othersLinkTo)
            passOverOthersLink(base, entry);
        else if (entry.kind == shell::EntryKind::Folder && !hidden(entry.name))
            folders << std::move(entry.name);
        else if (entry.kind == shell::EntryKind::RegularFile && flac.matches(entry.name) &&
                 !entry.name.startsWith(QLatin1Char('~')))
            files << std::move(entry.name);
    }
    if (base.count(kSeparator) - topSeparators_ >= kDeepestFolders) {
        shell::sortByName(folders);
        for (const QString& name : std::as_const(folders))
            if (tooDeep_)
                tooDeep_(base + name);
        folders.clear();
    }
    enterNew(
        folders, base, entered_, [this](const QString& path) { waiting_.push_back(path); },
        tooLong_);
    shell::sortByName(files);
    QString path;
    for (const QString& name : std::as_const(files)) {
        // One allocation a path: a tree's worth of them.
        path.reserve(base.size() + name.size());
        path.append(base).append(name);
        take_(path);
        path = QString();
    }
    return !waiting_.empty();
}

void FlacTreeScan::passOverOthersLink(const QString& base, const shell::FolderEntry& entry) const {
    const bool named = !hidden(entry.name) && !entry.name.startsWith(QLatin1Char('~'));
    const bool folder = *entry.othersLinkTo == shell::EntryKind::Folder;
    const bool flacFile = *entry.othersLinkTo == shell::EntryKind::RegularFile &&
                          wildcard(kFlacPattern).matches(entry.name);
    if (othersLink_ && named && (folder || flacFile))
        othersLink_(base + entry.name);
}

QStringList
flacFilesInTree(const QString& folder,
                const std::function<void(const QString& folder, const QString& reason)>& unlisted,
                const std::function<void(const QString& folder)>& tooLong,
                const std::function<bool()>& stopRequested) {
    QStringList files;
    FlacTreeScan scan(
        folder, unlisted, [&files](const QString& path) { files << path; }, tooLong);
    while (!(stopRequested && stopRequested()) && scan.step()) {
    }
    return files;
}

} // namespace sources
