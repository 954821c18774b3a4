#pragma once
// What the terminal converter tells: a line for each source passed over or failed, the
// progress of the files converting, the closing count and the exit status. Each source is
// counted once: converted, up to date, passed over, failed, or not attempted when the
// output stopped taking files.

#include "cli/terminal_views.h"

#include <QString>

namespace cli {

enum ExitStatus : int { kAllSaved = 0, kSomeFailed = 1, kUsageError = 2 };

class RunTally {
  public:
    explicit RunTally(bool quiet) : quiet_(quiet), progress_(stream_, quiet) {}
    RunTally(const RunTally&) = delete;
    RunTally& operator=(const RunTally&) = delete;

    TerminalProgress& progress() { return progress_; }
    // "ondavell-convert: <line>", a line that stays.
    void say(const QString& line);
    // A word that only a run that is not quiet tells.
    void remark(const QString& line);
    void passOver(const QString& shown, const QString& reason);
    void failBeforeConverting(const QString& shown, const QString& reason);
    // A source that gave no result, or a saved file that was not kept.
    void complain(const QString& path, const QString& reason);
    // Something beside the files failed (art, the manifest): the run is troubled.
    void warn(const QString& path, const QString& reason);
    void endProgress() { stream_.endProgress(); }

    // "3 converted, 1 skipped, 0 failed[, 2 removed][, 4 not attempted] into <folder>/ in
    // 2.5 s", unless quiet.
    void summary(const QString& outputFolder, double seconds, const QString& more);
    // kAllSaved when every source was converted or up to date and nothing else failed.
    int exitStatus(bool stopped) const;

    int converted = 0;
    int upToDate = 0;
    int passedOver = 0;
    int failed = 0;
    int settled = 0; // the files to convert that were saved or failed
    bool troubled = false;

  private:
    bool quiet_;
    ErrorStream stream_ = ErrorStream::standardError();
    TerminalProgress progress_;
};

} // namespace cli
