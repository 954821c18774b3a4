#include "convert/run_log.h"
#include "shell/path_helpers.h"
#include "shell/visible_text.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <sys/stat.h>
#include <unistd.h>

namespace convert {

namespace {

const QString kPrefix = QStringLiteral("run-");
const QString kSuffix = QStringLiteral(".log");
const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss.zzz");

// An argument as a shell would need it, so that a command can be tried again by hand.
QString shellWord(const QString& word) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:=+,@%-]+$"));
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString commandLine(const ToolOutcome& outcome) {
    QStringList words{shellWord(outcome.program)};
    for (const QString& argument : outcome.arguments)
        words << shellWord(argument);
    return words.join(QLatin1Char(' '));
}

// The run logs of `folder` in name order: only the user's own regular files count.
QStringList ownRuns(const QDir& folder) {
    QStringList runs;
    for (const QFileInfo& entry :
         folder.entryInfoList({kPrefix + QStringLiteral("*") + kSuffix},
                              QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name)) {
        if (entry.ownerId() == ::getuid())
            runs << entry.fileName();
    }
    return runs;
}

} // namespace

RunLog::RunLog(QString folder) : folder_(std::move(folder)) {}

QString RunLog::defaultFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is no state folder: fall back to the home one.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/ondavell");
}

void RunLog::runStarted(const QStringList& sources) {
    failures_.clear();
    notes_.clear();
    sourceCount_ = int(sources.size());
    if (!openNewFile())
        return;
    dropOlderRuns();
    QStringList lines{QStringLiteral("Ondavell run of ") +
                          QDateTime::currentDateTime().toString(Qt::ISODate) +
                          QStringLiteral(" (process %1)").arg(QCoreApplication::applicationPid()),
                      QStringLiteral("Sources (%1):").arg(sources.size())};
    for (const QString& source : sources)
        lines << QStringLiteral("  ") + source;
    write(lines);
}

void RunLog::fileReported(int position, int count, const FileReport& report) {
    quietToolLines_.clear();
    write({QString(), QStringLiteral("[%1/%2] %3").arg(position).arg(count).arg(report.source)});
    for (const ToolOutcome& tool : report.tools)
        toolEnded(tool);
    if (report.gaveNoResult())
        fileFailed(report.source, report.reason());
    if (!report.note.isEmpty())
        fileNoted(report.source, report.note);
}

void RunLog::runFinished(const RunReport& report) {
    runEnded(int(report.batch.files.size()));
}

void RunLog::toolEnded(const ToolOutcome& outcome) {
    QStringList lines{QStringLiteral("  $ ") + commandLine(outcome)};
    if (outcome.started && outcome.endingSignal != 0)
        lines << QStringLiteral("  ended by signal ") + describeSignal(outcome.endingSignal);
    else if (outcome.started)
        lines << QStringLiteral("  exit code %1").arg(outcome.exitCode);
    else
        lines << QStringLiteral("  could not be started (error %1)").arg(outcome.exitCode);
    QStringList errorLines;
    for (const QString& line : outcome.lastErrorLines(kErrorLines))
        errorLines << QStringLiteral("  | ") + line;
    const bool succeeded = outcome.succeeded();
    quietToolLines_ = succeeded ? errorLines : QStringList();
    write(succeeded ? lines : lines + errorLines);
}

void RunLog::fileFailed(const QString& source, const QString& reason) {
    failures_ << FileFailure{source, reason};
    // The last tool's lines follow its command: no other tool ran since.
    write(quietToolLines_ + QStringList{QStringLiteral("  no result: ") + reason});
    quietToolLines_.clear();
}

void RunLog::fileNoted(const QString& source, const QString& note) {
    notes_ << FileFailure{source, note};
    write({QStringLiteral("  kept, but it ") + note});
}

void RunLog::runEnded(int kept) {
    write({QString(), QStringLiteral("Kept %1 of %2 files; %3 gave no result.")
                          .arg(kept)
                          .arg(sourceCount_)
                          .arg(failures_.size())});
    file_.close();
}

QString RunLog::failureDetails() const {
    QList<FileFailure> lines = failures_;
    for (const FileFailure& noted : notes_)
        lines << FileFailure{noted.source, QStringLiteral("kept, but it ") + noted.reason};
    return convert::failureDetails(lines, path_);
}

QString RunLog::partialFailureText() const {
    if (failures_.isEmpty() || failures_.size() >= sourceCount_)
        return {};
    return QStringLiteral("Failed to convert %1 of %2 file(s).")
        .arg(failures_.size())
        .arg(sourceCount_);
}

bool RunLog::openNewFile() {
    file_.close();
    path_.clear();
    written_ = 0;
    // The logs go only into a real folder of the user's that nobody else may write into:
    // through a link into a shared folder, a neighbour's planted names would count as
    // runs and make the trimming remove the user's own logs.
    QDir().mkpath(QFileInfo(folder_).path());
    ::mkdir(QFile::encodeName(folder_).constData(), 0700);
    const int permissions = shell::ownFolderPermissions(folder_);
    if (permissions < 0 || (permissions & 022) != 0)
        return false;
    QDir folder(folder_);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        file_.setFileName(folder.filePath(nameAfterNewest(folder)));
        // The log names the user's files: it is the user's alone.
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Text,
                       QFile::ReadOwner | QFile::WriteOwner)) {
            path_ = file_.fileName();
            return true;
        }
        if (!file_.exists())
            return false;
    }
    return false;
}

// The time now in UTC, or a millisecond past the newest log there when that is later:
// a clock that stands still or steps back (a correction, a faked time) never gives a
// name that sorts before a log that is already there.
QString RunLog::nameAfterNewest(const QDir& folder) const {
    QDateTime stamp = QDateTime::currentDateTimeUtc();
    const QStringList runs = ownRuns(folder);
    if (!runs.isEmpty()) {
        QDateTime newest = QDateTime::fromString(
            runs.last().mid(kPrefix.size(), kStampFormat.size()), kStampFormat);
        newest.setTimeZone(QTimeZone::utc());
        if (newest.isValid() && stamp <= newest)
            stamp = newest.addMSecs(1);
    }
    return kPrefix + stamp.toString(kStampFormat) + QLatin1Char('-') +
           QString::number(QCoreApplication::applicationPid()) + kSuffix;
}

void RunLog::dropOlderRuns() const {
    const QDir folder(folder_);
    QStringList runs = ownRuns(folder);
    // The log just opened stays whatever its name sorts as.
    runs.removeAll(QFileInfo(path_).fileName());
    for (qsizetype older = 0; older < runs.size() - (kRunsKept - 1); ++older)
        QFile::remove(folder.filePath(runs.at(older)));
}

void RunLog::write(const QStringList& lines) {
    if (!file_.isOpen() || written_ > kMostBytesPerRun)
        return;
    // A name or a tool's line never starts a line of its own in the log, nor reaches a
    // terminal that shows the log as more than text.
    QStringList shown;
    for (const QString& line : lines)
        shown << shell::visibleText(line);
    QByteArray bytes = (shown.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    written_ += bytes.size();
    if (written_ > kMostBytesPerRun)
        bytes += "(the rest of this run is not logged: the log is full)\n";
    file_.write(bytes);
    file_.flush();
}

} // namespace convert
