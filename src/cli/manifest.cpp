#include "cli/manifest.h"
#include "cli/output_tree.h"
#include "shell/failure.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

constexpr int kFields = 7;

shell::Failure systemFailure(const QString& doing) {
    return shell::Failure(doing + QStringLiteral(": ") +
                          QString::fromLocal8Bit(std::strerror(errno)));
}

// The output folder held open and locked (shared for a line, alone for a rewrite), so
// that shards saving into one folder never lose each other's lines; unlocked as it closes.
OpenFolder lockedFolder(const QString& folder, int how) {
    OpenFolder opened(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.descriptor() < 0 || ::flock(opened.descriptor(), how) != 0)
        throw systemFailure(QStringLiteral("locking the manifest"));
    return opened;
}

QByteArray lineOf(const QString& target, const ManifestEntry& entry) {
    const QStringList fields = {escapedField(target),
                                escapedField(entry.source),
                                QString::number(entry.sourceStamp.size),
                                QString::number(entry.sourceStamp.modified),
                                QString::number(entry.targetStamp.size),
                                QString::number(entry.targetStamp.modified),
                                escapedField(entry.settings)};
    return fields.join(QLatin1Char('\t')).toUtf8() + '\n';
}

// A target inside the output folder: neither absolute nor leading out of it.
bool inside(const QString& target) {
    return !target.isEmpty() && !target.startsWith(QLatin1Char('/')) &&
           !target.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

// The content of a regular file of the user's own, not reached through a link: a file
// someone else put in a shared output folder steers nothing.
std::optional<QByteArray> ownFileContent(const QString& path) {
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    struct stat status {};
    QFile file;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid() ||
        !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return std::nullopt;
    }
    return file.readAll();
}

// Only whole lines count: the last one of a run that was killed mid-write may be cut.
void readLines(const QString& path, QHash<QString, ManifestEntry>& entries, bool& found) {
    const std::optional<QByteArray> read = ownFileContent(path);
    if (!read)
        return;
    found = true;
    const QByteArray& content = *read;
    qsizetype start = 0;
    for (qsizetype end = content.indexOf('\n'); end >= 0;
         start = end + 1, end = content.indexOf('\n', start)) {
        const QStringList fields =
            QString::fromUtf8(content.constData() + start, end - start).split(QLatin1Char('\t'));
        if (fields.size() != kFields)
            continue;
        ManifestEntry entry{unescapedField(fields[1]),
                            {fields[2].toLongLong(), fields[3].toLongLong()},
                            {fields[4].toLongLong(), fields[5].toLongLong()},
                            unescapedField(fields[6])};
        QString target = unescapedField(fields[0]);
        if (inside(target))
            entries.insert(std::move(target), std::move(entry));
    }
}

} // namespace

std::optional<FileStamp> FileStamp::of(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileStamp{qint64(status.st_size),
                     qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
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

Manifest::Manifest(QString outputFolder, bool load) : outputFolder_(std::move(outputFolder)) {
    if (!load)
        return;
    readLines(outputFolder_ + QLatin1Char('/') + kManifestName, entries_, found_);
    readLines(outputFolder_ + QLatin1Char('/') + kJournalName, entries_, found_);
}

const ManifestEntry* Manifest::find(const QString& target) const {
    const auto found = entries_.constFind(target);
    return found == entries_.constEnd() ? nullptr : &*found;
}

void Manifest::record(const QString& target, const ManifestEntry& entry, bool keep) {
    const OpenFolder lock = lockedFolder(outputFolder_, LOCK_SH);
    const int journal = ::openat(lock.descriptor(), QFile::encodeName(kJournalName).constData(),
                                 O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (journal < 0)
        throw systemFailure(QStringLiteral("writing the manifest"));
    const QByteArray line = lineOf(target, entry);
    const bool written = ::write(journal, line.constData(), size_t(line.size())) == line.size();
    const int writeError = errno;
    ::close(journal);
    if (!written) {
        errno = writeError;
        throw systemFailure(QStringLiteral("writing the manifest"));
    }
    if (keep)
        entries_.insert(target, entry);
}

void Manifest::compact(const QSet<QString>& dropped) {
    const OpenFolder lock = lockedFolder(outputFolder_, LOCK_EX);
    const QString manifestPath = outputFolder_ + QLatin1Char('/') + kManifestName;
    const QString journalPath = outputFolder_ + QLatin1Char('/') + kJournalName;
    const QByteArray journalName = QFile::encodeName(kJournalName);
    const QByteArray rewriteName = QFile::encodeName(kManifestName + QStringLiteral(".new"));
    // Only a run holding this lock writes a new manifest: one found now was left by a run
    // killed while writing it.
    ::unlinkat(lock.descriptor(), rewriteName.constData(), 0);
    struct stat status {};
    const bool journalThere =
        ::fstatat(lock.descriptor(), journalName.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (!journalThere && dropped.isEmpty())
        return;
    // A first manifest is the journal itself: nothing to merge, nothing to hold in memory.
    if (journalThere && dropped.isEmpty() &&
        ::fstatat(lock.descriptor(), QFile::encodeName(kManifestName).constData(), &status,
                  AT_SYMLINK_NOFOLLOW) != 0) {
        if (::renameat(lock.descriptor(), journalName.constData(), lock.descriptor(),
                       QFile::encodeName(kManifestName).constData()) != 0)
            throw systemFailure(QStringLiteral("writing the manifest"));
        return;
    }
    // What is on disk now, with the lines other runs added since this one began.
    QHash<QString, ManifestEntry> merged;
    bool found = false;
    readLines(manifestPath, merged, found);
    readLines(journalPath, merged, found);
    for (const QString& target : dropped)
        merged.remove(target);
    QStringList targets = merged.keys();
    std::sort(targets.begin(), targets.end());
    // Written beside it and renamed over it: a reader sees the old manifest or the new
    // one, and a link at its name is replaced, never followed.
    const int rewrite = ::openat(lock.descriptor(), rewriteName.constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (rewrite < 0)
        throw systemFailure(QStringLiteral("writing the manifest"));
    QFile file;
    file.open(rewrite, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    QByteArray lines;
    for (const QString& target : std::as_const(targets))
        lines += lineOf(target, merged.value(target));
    const bool written = file.write(lines) == lines.size() && file.flush() && ::fsync(rewrite) == 0;
    file.close();
    if (!written || ::renameat(lock.descriptor(), rewriteName.constData(), lock.descriptor(),
                               QFile::encodeName(kManifestName).constData()) != 0) {
        const int failure = errno;
        ::unlinkat(lock.descriptor(), rewriteName.constData(), 0);
        errno = failure;
        throw systemFailure(QStringLiteral("writing the manifest"));
    }
    ::unlinkat(lock.descriptor(), journalName.constData(), 0);
    entries_ = std::move(merged);
}

} // namespace cli
