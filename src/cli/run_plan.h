#pragma once
// The terminal converter's plan: the output folder, the names its file system takes,
// the sources gathered and each one's target. The plan is streamed once to count and
// know the sources (or to list them), then again a batch at a time, so that memory does
// not grow with the library.

#include "cli/command_line.h"
#include "cli/mirror.h"
#include "cli/output_tree.h"
#include "cli/run_tally.h"
#include "cli/source_gathering.h"
#include "cli/target_plan.h"
#include "results/file_copy.h"
#include "shell/portable_names.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace cli {

class RunPlan {
  public:
    RunPlan(const Options& options, RunTally& tally);
    RunPlan(const RunPlan&) = delete;
    RunPlan& operator=(const RunPlan&) = delete;

    // Makes the output folder when it is not there; false (told) when it cannot.
    bool makeOutputFolder();
    // Decides the names for the file system the targets go to and reads --files-from.
    void prepare();
    // What would be converted and where, one record a source (--list); the exit status.
    int list();
    // The first pass: every target, each source known to the saves from then on. Gives
    // how many sources there were; `upToDate` is told each target that needs no work.
    int countSources(const std::function<void(const Target&)>& upToDate);
    // The next targets to convert, at most `most`, from a second pass; none at its end.
    QList<Target> nextBatch(int most);

    const shell::NameRule& names() const { return *names_; }
    Mirror& mirror() { return *mirror_; }
    OutputTree& outputTree() { return outputTree_; }
    // Every source of the run, which no save may write over.
    const results::SourceFiles& sources() const { return sources_; }
    // The output folder of the target planned last, as the plan reached it (nothing made;
    // -1 when it is not there, or is behind a link of another user's). Open while the
    // files of that folder are planned, with -u.
    int plannedFolder() const { return plannedFolder_.descriptor(); }

  private:
    // A source passed over, or failed before converting, told as it is found.
    PassedOver passOverLoudly();
    PassedOver failLoudly();
    UpToDateRule upToDateRule();
    // Plans every source with a fresh stream and planner, handing each target on.
    void forEachTarget(const PassedOver& passedOver, const PassedOver& failed,
                       const std::function<void(Target)>& take);

    const Options& options_;
    RunTally& tally_;
    std::optional<shell::NameRule> names_;
    std::optional<Mirror> mirror_; // made once the output folder is there
    QStringList listed_;           // the --files-from entries
    results::SourceFiles sources_;
    OutputTree outputTree_;
    // The folder -u last walked to, below the output, and the folder itself: a folder's
    // files come one after another, so each is walked to once.
    std::optional<QString> reachedFolder_;
    OpenFolder plannedFolder_;
    // The source planned last, looked at once for both the skip and the identity the saves
    // keep clear of; looked at while counting and with -u.
    results::SourceLook looked_;
    bool counting_ = false;
    std::unique_ptr<SourceStream> batchSources_;
    std::optional<TargetPlanner> batchPlanner_;
};

} // namespace cli
