#include "cli/manifest.h"
#include "cli/bookkeeping_file.h"
#include "results/file_copy.h"
#include "shell/failure.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

// The lines of an earlier version end with the settings; the library and the picture
// came later.
constexpr int kEarlierFields = 7;
constexpr int kFields = 11;
const QString kRewritePrefix = QStringLiteral(".ondavell-manifest.new");

// A device that will not extend a file it holds (a FAT stick served by fusefat) answers
// an appended line so; the file can still be written whole.
bool refusesAppending(int error) {
    return error == EPERM || error == ENOTSUP || error == ENOSYS;
}

// Written beside it under a name of its own and renamed over it: a reader sees the old
// file or the new one, and nothing another left at a name is written into.
void replaceWhole(int at, const QString& name, const QByteArray& content) {
    QByteArray rewriteName;
    shell::OwnedDescriptor rewrite;
    for (int attempt = 0; rewrite.descriptor() < 0 && attempt < 100; ++attempt) {
        rewriteName = QFile::encodeName(
            kRewritePrefix + QStringLiteral("-%1").arg(QRandomGenerator::global()->generate(), 8,
                                                       16, QLatin1Char('0')));
        rewrite = shell::OwnedDescriptor(
            ::openat(at, rewriteName.constData(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
        if (rewrite.descriptor() < 0 && errno != EEXIST)
            break;
    }
    if (rewrite.descriptor() < 0)
        throw systemFailure(QStringLiteral("writing the manifest"));
    const bool written = ::write(rewrite.descriptor(), content.constData(),
                                 size_t(content.size())) == content.size() &&
                         ::fsync(rewrite.descriptor()) == 0;
    if (!written ||
        ::renameat(at, rewriteName.constData(), at, QFile::encodeName(name).constData()) != 0) {
        const int failure = errno;
        ::unlinkat(at, rewriteName.constData(), 0);
        errno = failure;
        throw systemFailure(QStringLiteral("writing the manifest"));
    }
}

QByteArray lineOf(const QString& target, const ManifestEntry& entry) {
    const QStringList fields = {escapedField(target),
                                escapedField(entry.source),
                                QString::number(entry.sourceStamp.size),
                                QString::number(entry.sourceStamp.modified),
                                QString::number(entry.targetStamp.size),
                                QString::number(entry.targetStamp.modified),
                                escapedField(entry.settings),
                                escapedField(entry.library),
                                escapedField(entry.picture),
                                QString::number(entry.pictureStamp.size),
                                QString::number(entry.pictureStamp.modified)};
    return fields.join(QLatin1Char('\t')).toUtf8() + '\n';
}

// A target inside the output folder: neither absolute nor leading out of it.
bool inside(const QString& target) {
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')))
        return false;
    // Most targets hold no ".." at all.
    if (!target.contains(QStringView(u"..")))
        return true;
    return target != QStringView(u"..") && !target.startsWith(QStringView(u"../")) &&
           !target.endsWith(QStringView(u"/..")) && !target.contains(QStringView(u"/../"));
}

// A line's fields as they are written, cut without copying.
struct LineFields {
    std::array<QByteArrayView, kFields> at;
    int count = 0;
};

LineFields fieldsOf(QByteArrayView line) {
    LineFields fields;
    for (qsizetype start = 0;;) {
        const qsizetype tab = line.indexOf('\t', start);
        if (fields.count == kFields)
            return {}; // more fields than any version writes
        fields.at[size_t(fields.count++)] =
            line.sliced(start, (tab < 0 ? line.size() : tab) - start);
        if (tab < 0)
            return fields;
        start = tab + 1;
    }
}

QString textOf(QByteArrayView field) {
    const QString text = QString::fromUtf8(field);
    return field.contains('\\') ? unescapedField(text) : text;
}

qint64 numberOf(QByteArrayView digits) {
    qint64 number = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return number;
}

FileStamp stampOf(QByteArrayView size, QByteArrayView modified) {
    return {numberOf(size), numberOf(modified)};
}

// The settings and the library repeat from line to line: each text is made once and
// shared while it repeats.
class RepeatedText {
  public:
    const QString& of(QByteArrayView field) {
        if (!made_ || field != bytes_) {
            bytes_ = field.toByteArray();
            text_ = textOf(field);
            made_ = true;
        }
        return text_;
    }

  private:
    bool made_ = false;
    QByteArray bytes_;
    QString text_;
};

std::optional<ManifestEntry> entryOf(QByteArrayView line, RepeatedText& settings,
                                     RepeatedText& library) {
    const LineFields fields = fieldsOf(line);
    if (fields.count != kFields && fields.count != kEarlierFields)
        return std::nullopt;
    const auto& field = fields.at;
    ManifestEntry entry{textOf(field[1]), stampOf(field[2], field[3]), stampOf(field[4], field[5]),
                        settings.of(field[6])};
    if (fields.count == kFields) {
        entry.library = library.of(field[7]);
        entry.picture = textOf(field[8]);
        entry.pictureStamp = stampOf(field[9], field[10]);
    }
    entry.target = textOf(field[0]);
    if (!inside(entry.target))
        return std::nullopt;
    return entry;
}

shell::OwnedDescriptor openFolder(const QString& folder) {
    shell::OwnedDescriptor opened(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.descriptor() < 0)
        throw systemFailure(QStringLiteral("opening '%1'").arg(folder));
    return opened;
}

bool isThere(int folder, const QString& name) {
    struct stat status {};
    return ::fstatat(folder, QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) ==
           0;
}

} // namespace

std::optional<FileStamp> FileStamp::ofRegular(const struct stat& status) {
    if (!S_ISREG(status.st_mode))
        return std::nullopt;
    return fromStatus(status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
}

std::optional<FileStamp> FileStamp::of(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return ofRegular(status);
}

std::optional<FileStamp> FileStamp::at(int folder, const QString& name) {
    struct stat status {};
    if (::fstatat(folder, results::SystemName(name).data(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return ofRegular(status);
}

std::optional<FileStamp> FileStamp::reached(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return ofRegular(status);
}

QString escapedField(const QString& field) {
    // Above '\r' only the backslash is special: most characters take two comparisons.
    const auto special = [](QChar c) {
        const char16_t u = c.unicode();
        return u == '\\' || (u <= '\r' && (u == '\t' || u == '\n' || u == '\r'));
    };
    // Most names hold none: they are shared as they are.
    if (std::none_of(field.cbegin(), field.cend(), special))
        return field;
    QString escaped;
    escaped.reserve(field.size());
    for (const QChar c : field) {
        switch (c.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString unescapedField(const QString& field) {
    // Most fields hold no escape: they are shared as they are.
    if (!field.contains(QLatin1Char('\\')))
        return field;
    QString plain;
    plain.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        if (c != QLatin1Char('\\') || i + 1 == field.size()) {
            plain += c;
            continue;
        }
        switch (field[++i].unicode()) {
        case 't':
            plain += QLatin1Char('\t');
            break;
        case 'n':
            plain += QLatin1Char('\n');
            break;
        case 'r':
            plain += QLatin1Char('\r');
            break;
        default:
            plain += field[i];
        }
    }
    return plain;
}

Manifest::Manifest(QString outputFolder, bool load, TargetKey key, Told refused, Told waiting)
    : outputFolder_(std::move(outputFolder)), key_(std::move(key)), refused_(std::move(refused)),
      waiting_(std::move(waiting)) {
    if (!load)
        return;
    shell::OwnedDescriptor folder(
        ::open(QFile::encodeName(outputFolder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.descriptor() < 0)
        return;
    readLines(folder.descriptor(), kManifestName, entries_);
    readLines(folder.descriptor(), kJournalName, entries_);
}

QString Manifest::shown(const QString& name) const {
    return outputFolder_ + QLatin1Char('/') + name;
}

// Only whole lines count: the last one of a run that was killed mid-write may be cut.
// Answers -1 when the file was refused (and says so), else how many lines it held.
int Manifest::readLines(int folder, const QString& name, QHash<QString, ManifestEntry>& entries) {
    QByteArray content;
    try {
        const shell::OwnedDescriptor file =
            openBookkeepingFile(folder, name, O_RDONLY, shown(name), QStringLiteral("not read"));
        if (file.descriptor() < 0)
            return 0;
        found_ = true;
        QFile reading;
        if (!reading.open(file.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            throw shell::Failure(shown(name) + QStringLiteral(": ") + reading.errorString());
        content = reading.readAll();
    } catch (const shell::Failure& refusal) {
        found_ = true;
        // Said once, however often the file is read.
        if (!toldRefused_.contains(name)) {
            toldRefused_.insert(name);
            refused_(refusal.description());
        }
        return -1;
    }
    int lines = 0;
    qsizetype count = 0;
    for (const char *at = content.constData(), *end = at + content.size();
         (at = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)))); ++at)
        ++count;
    entries.reserve(entries.size() + count);
    RepeatedText settings;
    RepeatedText library;
    qsizetype start = 0;
    for (qsizetype end = content.indexOf('\n'); end >= 0;
         start = end + 1, end = content.indexOf('\n', start)) {
        std::optional<ManifestEntry> entry =
            entryOf(QByteArrayView(content.constData() + start, end - start), settings, library);
        if (!entry)
            continue;
        ++lines;
        QString key = key_(entry->target);
        entries.insert(std::move(key), std::move(*entry));
    }
    return lines;
}

const ManifestEntry* Manifest::find(const QString& target) const {
    const auto found = entries_.constFind(key_(target));
    return found == entries_.constEnd() ? nullptr : &*found;
}

void Manifest::record(const QString& target, const ManifestEntry& entry, bool keep) {
    const QByteArray line = lineOf(target, entry);
    if (appendRefused_ || !appendToJournal(line)) {
        appendRefused_ = true;
        hold(line);
    }
    if (keep) {
        ManifestEntry kept = entry;
        kept.target = target;
        entries_.insert(key_(target), std::move(kept));
    }
}

// False when the device will not extend the journal.
bool Manifest::appendToJournal(const QByteArray& line) {
    const shell::OwnedDescriptor folder = openFolder(outputFolder_);
    const ManifestLock lock(folder.descriptor(), outputFolder_, LOCK_SH, waiting_);
    const shell::OwnedDescriptor journal =
        openBookkeepingFile(folder.descriptor(), kJournalName, O_WRONLY | O_APPEND | O_CREAT,
                            shown(kJournalName), QStringLiteral("not written"));
    if (journal.descriptor() < 0)
        throw systemFailure(QStringLiteral("writing the manifest"));
    if (::write(journal.descriptor(), line.constData(), size_t(line.size())) == line.size())
        return true;
    if (refusesAppending(errno))
        return false;
    throw systemFailure(QStringLiteral("writing the manifest"));
}

// Lines the journal could not take as they came are written with it whole now and then,
// so that a run killed meanwhile loses only the last few.
void Manifest::hold(const QByteArray& line) {
    held_ += line;
    if (++heldLines_ >= kHeldLines)
        writeHeld();
}

void Manifest::writeHeld() {
    if (heldLines_ == 0)
        return;
    const shell::OwnedDescriptor folder = openFolder(outputFolder_);
    const int at = folder.descriptor();
    // Alone: a run appending meanwhile would lose its line to the rename.
    const ManifestLock lock(at, outputFolder_, LOCK_EX, waiting_);
    QByteArray content;
    if (isThere(at, kJournalName)) {
        const shell::OwnedDescriptor journal = openBookkeepingFile(
            at, kJournalName, O_RDONLY, shown(kJournalName), QStringLiteral("not written"));
        QFile reading;
        if (journal.descriptor() < 0 ||
            !reading.open(journal.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            throw systemFailure(QStringLiteral("writing the manifest"));
        content = reading.readAll();
        // A line cut by a run that was killed stays cut off from the lines after it.
        if (!content.isEmpty() && !content.endsWith('\n'))
            content += '\n';
    }
    replaceWhole(at, kJournalName, content + held_);
    held_.clear();
    heldLines_ = 0;
}

// Rewrites of runs that were killed before renaming theirs; only a run holding the lock
// alone writes one, so none of them is in use.
void Manifest::removeLeftRewrites(int folder) const {
    const int listed = ::dup(folder);
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const QString name = QFile::decodeName(entry->d_name);
        struct stat status {};
        if (name.startsWith(kRewritePrefix) &&
            ::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && status.st_uid == ::geteuid())
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

void Manifest::compact(const QSet<QString>& dropped) {
    writeHeld();
    const shell::OwnedDescriptor folder = openFolder(outputFolder_);
    const int at = folder.descriptor();
    const ManifestLock lock(at, outputFolder_, LOCK_EX, waiting_);
    removeLeftRewrites(at);
    const QByteArray journalName = QFile::encodeName(kJournalName);
    const QByteArray manifestName = QFile::encodeName(kManifestName);
    // Without a journal (this run and the others saved nothing) and nothing to leave out,
    // the manifest stays as it is, unread.
    if (dropped.isEmpty() && !isThere(at, kJournalName))
        return;
    // What is on disk now, with the lines other runs added since this one began; a file
    // refused here was named as it was read.
    QHash<QString, ManifestEntry> merged;
    const int manifestLines = isThere(at, kManifestName) ? readLines(at, kManifestName, merged) : 0;
    const int journalLines = isThere(at, kJournalName) ? readLines(at, kJournalName, merged) : 0;
    // A manifest refused (and named) is neither read nor replaced.
    if (manifestLines < 0)
        return;
    if (journalLines <= 0 && dropped.isEmpty())
        return;
    // A first manifest is the journal itself.
    if (dropped.isEmpty() && !isThere(at, kManifestName)) {
        if (::renameat(at, journalName.constData(), at, manifestName.constData()) != 0)
            throw systemFailure(QStringLiteral("writing the manifest"));
        entries_ = std::move(merged);
        return;
    }
    for (const QString& key : dropped)
        merged.remove(key);
    QList<const ManifestEntry*> sorted;
    for (const ManifestEntry& entry : std::as_const(merged))
        sorted << &entry;
    std::sort(sorted.begin(), sorted.end(),
              [](const ManifestEntry* a, const ManifestEntry* b) { return a->target < b->target; });
    QByteArray lines;
    for (const ManifestEntry* entry : std::as_const(sorted))
        lines += lineOf(entry->target, *entry);
    replaceWhole(at, kManifestName, lines);
    if (journalLines >= 0)
        ::unlinkat(at, journalName.constData(), 0);
    entries_ = std::move(merged);
}

} // namespace cli
