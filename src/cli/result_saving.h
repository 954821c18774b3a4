#pragma once
// Saving each converted file into the output as soon as it is handed over, so that the
// run folder holds only the files in flight and an interrupted run keeps what it saved;
// the album art beside it, and the manifest's record of it. An output that takes no
// more files (full, failing, gone) stops the run.
//
// The copies, and the fsync that puts each on the disk before it takes its name, are
// made on a thread of their own, one after another in the order the files are handed
// over (so a card still gets an album track after track), while the event loop hands
// out the next job. What each save did is taken in on the event loop in that same order:
// the tally counts it there and the manifest's journal gets its line there.

#include "cli/command_line.h"
#include "cli/folder_art.h"
#include "cli/manifest.h"
#include "cli/output_tree.h"
#include "cli/run_plan.h"
#include "cli/run_tally.h"
#include "cli/target_plan.h"
#include "shell/app_context.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <utility>

namespace cli {

class ResultSaving {
  public:
    ResultSaving(const Options& options, RunPlan& plan, RunTally& tally, shell::Lifetime& lifetime,
                 const QString& appFolder);
    ~ResultSaving();
    ResultSaving(const ResultSaving&) = delete;
    ResultSaving& operator=(const ResultSaving&) = delete;

    // Hands the converted file on to be saved as the target (`source` as the job opened
    // it); saved or not, it then leaves the run folder.
    void save(const Target& target, const QString& convertedPath, const FileStamp& source);
    // A target that needs no work still gets art that came after its album was converted.
    void upToDate(const Target& target);
    // The output folder took no more files: the run ended there.
    bool stopped() const { return stopped_; }
    // Files handed on whose save has not been taken in yet.
    int pending() const { return pending_; }
    // `idle` runs once, from the event loop, when the last pending save has been taken in.
    void whenIdle(std::function<void()> idle) { idle_ = std::move(idle); }
    // For the end of the run: waits for the save under way (a copy is never left half
    // made), drops those still waiting (their files go with the run folder) and takes in
    // what the ended saves did.
    void halt();

  private:
    // What one save did, told by the saving thread.
    struct Saved {
        enum class End { Saved, NotSaved, OutputLost, Dropped } end = End::Dropped;
        QString reason;
        FileStamp stamp; // of the saved file
        QList<std::pair<QString, QString>> artFailures;
    };
    // `converted` is the open converted file, or -1 with `openFailure` saying why.
    Saved saveNow(const Target& target, int converted, int openFailure);
    void takeIn(const Target& target, ManifestEntry entry, Saved saved);
    void tellArtFailures();
    bool outputLost() const;
    void stopSaving(const Target& target, const QString& reason);
    void copyArtBeside(const Target& target, int folder);
    // The album art goes beside the files of a tree (-r, or the shards of its --list),
    // unless they all go into one folder.
    bool copiesArt() const {
        return (options_.recurse || options_.withTargets) && !options_.flat && options_.copyArt;
    }

    const Options& options_;
    RunPlan& plan_;
    RunTally& tally_;
    shell::Lifetime& lifetime_;
    FolderArt folderArt_;
    // Art that could not be copied, as the save that tried tells it.
    QList<std::pair<QString, QString>> artFailures_;
    OutputTree outputTree_; // the saves' own walks to their folders
    bool stopped_ = false;
    bool waitInterrupted_ = false; // a termination signal cut the wait for the lock short
    int pending_ = 0;
    std::function<void()> idle_;
    std::atomic<bool> halted_{false}; // no further save begins
    QObject events_;                  // on the event loop's thread: the saves' ends come to it
    QThreadPool thread_;              // last: it goes first, with every save ended
};

} // namespace cli
