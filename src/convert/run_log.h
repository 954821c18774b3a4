#pragma once
// An account of each conversion run in the user's state folder, to read once the
// messages are gone: the sources, every tool's command, exit code and last lines of
// error output, and each file that gave no result and why.
//
// A tool that failed has its last lines of error output logged at once; one that
// succeeded has them logged only when its file then gave no result (otherwise they are
// progress noise).
//
// One file per run, "run-<yyyyMMdd-HHmmss.zzz>-<pid>.log" with the time in UTC, never at
// or before the newest log already there, so that names sort in the order the runs
// started whatever the clock does; starting a run keeps the newest kRunsKept of them
// and removes the older ones, never its own. A run's file stops growing at
// kMostBytesPerRun. The folder must be a real folder of the user's (not a link) that
// nobody else may write into, and only the user's own regular log files count as runs.
// A log that cannot be written is passed over: the run goes on as if there were none.

#include "convert/conversion_run.h"
#include "convert/tool_runner.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace convert {

class RunLog : public RunObserver {
  public:
    static constexpr int kRunsKept = 10;
    static constexpr qint64 kMostBytesPerRun = 1024 * 1024;
    // Error output lines logged per tool run.
    static constexpr int kErrorLines = 8;

    // The logs go into `folder`, made when the first run starts.
    explicit RunLog(QString folder = defaultFolder());

    // $XDG_STATE_HOME/ondavell, or ~/.local/state/ondavell without it.
    static QString defaultFolder();

    void runStarted(const QStringList& sources) override;
    // The file's line, each of its tools, why it gave no result or a word about it.
    void fileReported(int position, int count, const FileReport& report) override;
    void runFinished(const RunReport& report) override;

    // The parts of an account.
    void toolEnded(const ToolOutcome& outcome);
    void fileFailed(const QString& source, const QString& reason);
    void fileNoted(const QString& source, const QString& note);
    void runEnded(int kept);

    // The files of the latest run that gave no result, in run order.
    const QList<FileFailure>& failures() const { return failures_; }
    // The latest run's log file; empty when it could not be written.
    QString path() const { return path_; }
    // Each failed file with its reason, one a line, then each noted file with its note,
    // and where the log is.
    QString failureDetails() const;
    // "Failed to convert 2 of 4 file(s)." when some but not all files of the latest run
    // gave no result; "" otherwise.
    QString partialFailureText() const;

  private:
    bool openNewFile();
    QString nameAfterNewest(const QDir& folder) const;
    void dropOlderRuns() const;
    void write(const QStringList& lines);

    QString folder_;
    QString path_;
    QFile file_;
    qint64 written_ = 0;
    int sourceCount_ = 0;
    QList<FileFailure> failures_;
    QList<FileFailure> notes_; // kept files with a word about them
    // The error output of the file's last tool when it succeeded, until the file's fate
    // is known.
    QStringList quietToolLines_;
};

} // namespace convert
