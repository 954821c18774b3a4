#pragma once
// Saving each converted file into the output as soon as it is handed over, so that the
// run folder holds only the files in flight and an interrupted run keeps what it saved;
// the album art beside it, and the manifest's record of it. An output that takes no
// more files (full, failing, gone) stops the run.

#include "cli/command_line.h"
#include "cli/folder_art.h"
#include "cli/manifest.h"
#include "cli/run_plan.h"
#include "cli/run_tally.h"
#include "cli/target_plan.h"
#include "shell/app_context.h"

#include <QString>

namespace cli {

class ResultSaving {
  public:
    ResultSaving(const Options& options, RunPlan& plan, RunTally& tally, shell::Lifetime& lifetime,
                 const QString& appFolder);
    ResultSaving(const ResultSaving&) = delete;
    ResultSaving& operator=(const ResultSaving&) = delete;

    // Saves the converted file as the target (`source` as the job opened it) and removes
    // it from the run folder, saved or not.
    void save(const Target& target, const QString& convertedPath, const FileStamp& source);
    // A target that needs no work still gets art that came after its album was converted.
    void upToDate(const Target& target);
    // The output folder took no more files: the run ended there.
    bool stopped() const { return stopped_; }

  private:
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
    bool stopped_ = false;
};

} // namespace cli
