/*
 * Counts each source's outcome in the public counters and prints to standard error through
 * `stream_`. A source passed over, or failed before converting, is told at once as a lasting line,
 * while complaints and warnings about files go through the progress view. `summary` and
 * `exitStatus` read the counters once the run is done.
 */
#include "cli/run_tally.h"
#include "cli/command_line.h"
#include "shell/visible_text.h"

namespace cli {

void RunTally::say(const QString& line) {
    stream_.printLine(kProgramName + QStringLiteral(": ") + line);
}

void RunTally::remark(const QString& line) {
    if (!quiet_)
        say(line);
}

void RunTally::passOver(const QString& shown, const QString& reason) {
    ++passedOver;
    say(shown + QStringLiteral(": ") + reason);
}

void RunTally::failBeforeConverting(const QString& shown, const QString& reason) {
    ++failed;
    say(shown + QStringLiteral(": ") + reason);
}

void RunTally::complain(const QString& path, const QString& reason) {
    ++failed;
    progress_.fileFailed(path, reason);
}

// Counts no source: it only marks the run troubled, so the exit status turns to kSomeFailed while
// the closing count stays as it is.
void RunTally::warn(const QString& path, const QString& reason) {
    troubled = true;
    progress_.fileFailed(path, reason);
}

void RunTally::summary(const QString& outputFolder, double seconds, const QString& more) {
    if (quiet_)
        return;
    QString where = outputFolder;
    if (!where.endsWith(QLatin1Char('/')))
        where += QLatin1Char('/');
    // Skipped joins up to date and passed over: 2 and 1 show as "3 skipped"; 2.46 seconds shows as
    // "2.5".
    stream_.printLine(QStringLiteral("%1 converted, %2 skipped, %3 failed%4 into %5 in %6 s")
                          .arg(converted)
                          .arg(upToDate + passedOver)
                          .arg(failed)
                          .arg(more)
                          .arg(shell::visibleText(where))
                          .arg(seconds, 0, 'f', 1));
}

int RunTally::exitStatus(bool stopped) const {
    // A run that converted, found up to date and failed nothing at all still exits with
    // kSomeFailed.
    const bool nothingAtAll = converted + upToDate + failed == 0;
    return failed == 0 && passedOver == 0 && !troubled && !stopped && !nothingAtAll ? kAllSaved
                                                                                    : kSomeFailed;
}

} // namespace cli
