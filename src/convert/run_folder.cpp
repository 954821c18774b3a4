#include "convert/run_folder.h"
#include "shell/failure.h"
#include "shell/folder_listing.h"
#include "shell/path_helpers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace convert {

namespace {

const QString kPrefix = QStringLiteral("ondavell-run-");

// ondavell-run-<pid>-<six characters of mkdtemp>; gives the pid, or 0 for other names.
pid_t ownerOf(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^ondavell-run-([1-9][0-9]{0,9})-"
                                                           "[A-Za-z0-9]{6}$"));
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() ? static_cast<pid_t>(match.captured(1).toLongLong()) : 0;
}

// A real folder (not a link) owned by this user, with its last change.
std::optional<struct stat> ownFolder(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid())
        return std::nullopt;
    return info;
}

QByteArray readSmallFile(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray content(4096, '\0');
    const ssize_t got = ::read(fd, content.data(), content.size());
    ::close(fd);
    content.resize(got > 0 ? got : 0);
    return content;
}

// When process `pid` started, in seconds since the epoch; nothing when it cannot be read.
std::optional<double> processStartTime(pid_t pid) {
    const QByteArray stat = readSmallFile(QByteArray("/proc/" + QByteArray::number(pid) + "/stat"));
    // The command name in parentheses may hold anything; the fields follow the last ')'.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    constexpr int kStartTimeField = 22 - 3; // counted from the state, field 3
    if (fields.size() <= kStartTimeField)
        return std::nullopt;
    bool ok = false;
    const double ticks = fields.at(kStartTimeField).toULongLong(&ok);
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (!ok || ticksPerSecond <= 0)
        return std::nullopt;
    static const QRegularExpression bootLine(QStringLiteral("^btime (\\d+)$"),
                                             QRegularExpression::MultilineOption);
    const QRegularExpressionMatch boot =
        bootLine.match(QString::fromLatin1(readSmallFile("/proc/stat")));
    if (!boot.hasMatch())
        return std::nullopt;
    return boot.captured(1).toDouble() + ticks / ticksPerSecond;
}

// True when the process that made a folder, last changed at `changed`, is surely gone.
bool ownerIsGone(pid_t pid, const struct timespec& changed) {
    if (pid == ::getpid())
        return true; // this process has made no run folder yet
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    // A live process of that number made the folder only if it started before the folder
    // last changed. The boot time is read in whole seconds, hence the margin.
    constexpr double kMarginSeconds = 2.0;
    const std::optional<double> started = processStartTime(pid);
    return started && *started > changed.tv_sec + changed.tv_nsec / 1e9 + kMarginSeconds;
}

// Read from the folder's entries alone: a shared temporary folder may hold hundreds of
// other entries, which a start need not look at one by one.
QStringList runFolderNames(const QString& temporaryFolder) {
    QStringList names;
    for (const shell::FolderEntry& entry :
         shell::readFolder(temporaryFolder, shell::EntryKind::Folder)
             .value_or(QList<shell::FolderEntry>()))
        if (entry.name.startsWith(kPrefix, Qt::CaseInsensitive))
            names << entry.name;
    return names;
}

} // namespace

QString makeRunFolder(const QString& temporaryFolder) {
    QByteArray pattern = QFile::encodeName(temporaryFolder + QLatin1Char('/') + kPrefix +
                                           QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        throw shell::Failure(errno == ENOENT || errno == ENOTDIR
                                 ? QStringLiteral("Path not found")
                                 : QStringLiteral("Permission denied"));
    return QFile::decodeName(pattern);
}

void removeRunFolder(const QString& folder) {
    const QString name = folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
    if (ownerOf(name) != ::getpid() || !ownFolder(folder))
        return;
    // Links inside are removed, never followed.
    QDir(folder).removeRecursively();
}

void removeOwnRunFolders(const QString& temporaryFolder) {
    if (temporaryFolder.isEmpty())
        return;
    for (const QString& name : runFolderNames(temporaryFolder))
        removeRunFolder(temporaryFolder + QLatin1Char('/') + name);
}

int removeStaleRunFolders(const QString& temporaryFolder) {
    if (temporaryFolder.isEmpty())
        return 0;
    int removed = 0;
    for (const QString& name : runFolderNames(temporaryFolder)) {
        const QString folder = temporaryFolder + QLatin1Char('/') + name;
        const pid_t owner = ownerOf(name);
        const std::optional<struct stat> info = ownFolder(folder);
        if (owner == 0 || !info || !ownerIsGone(owner, info->st_mtim))
            continue;
        removed += QDir(folder).removeRecursively();
    }
    return removed;
}

RunFolderUpkeep::RunFolderUpkeep(shell::Lifetime& lifetime)
    : atProgramEnd_(lifetime, [] { removeOwnFolders(); }) {
    removeStaleRunFolders(shell::temporaryFolder());
}

RunFolderUpkeep::~RunFolderUpkeep() {
    removeOwnFolders();
}

void RunFolderUpkeep::removeOwnFolders() {
    removeOwnRunFolders(shell::temporaryFolder());
    shell::removeFallbackTemporaryFolder();
}

QString drawConvertedFilePath(platform::RandomSource& random, platform::Clock& clock,
                              const QString& temporaryFolder) {
    const QString extension = QStringLiteral("mp3");
    // A generator that keeps giving the same digits must not hang the run.
    constexpr int kMostAttempts = 10000;
    for (int attempt = 0; attempt < kMostAttempts; ++attempt) {
        QString name = QStringLiteral("vantro");
        for (int digit = 0; digit < 8; ++digit) {
            random.reseedFromTimeOfDay(clock.secondsSinceMidnight());
            const int d = std::clamp(static_cast<int>(std::floor(9.0 * random.next())) + 1, 1, 9);
            name += QChar(u'0' + d);
        }
        const QString candidate =
            temporaryFolder + QLatin1Char('/') + name + QLatin1Char('.') + extension;
        if (!shell::fileExists(candidate))
            return candidate;
    }
    throw shell::Failure(QStringLiteral("File already exists"));
}

} // namespace convert
