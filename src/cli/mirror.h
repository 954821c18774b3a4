#pragma once
// The output folder as a mirror of the sources: which targets -u may skip, what each
// save records, and which targets --delete may remove.

#include "cli/command_line.h"
#include "cli/manifest.h"
#include "cli/target_plan.h"

#include <QSet>
#include <QString>
#include <functional>

namespace cli {

class Mirror {
  public:
    // Reads the manifest of the output folder when -u or --delete needs it.
    explicit Mirror(const Options& options);

    // Notes a target of this run (every one, skipped or not): --delete spares it.
    void planned(const Target& target);
    // Whether -u may skip `target`. With an entry in the manifest: only while the target
    // was made from this very source, unchanged since, with these settings, and is still
    // as it was saved; a target made from another source never is. Without one (a
    // folder converted before there was a manifest): the date rule, and a target that
    // passes it is recorded as made with these settings (not in a dry run).
    bool upToDate(const Target& target);
    // Records a target just saved. Raises shell::Failure.
    void saved(const Target& target);

    // With --delete: every target the manifest lists that this run did not plan, while
    // it is still the file that was saved (never one the user made or changed), and then
    // the folders that held them once they are empty. Only a target whose folder
    // `reached` (a path below the output folder) answers true for is touched. `removed`
    // hears each target's path below the output folder. Answers how many were removed.
    int removeGone(const std::function<bool(const QString& folder)>& reached,
                   const std::function<void(const QString& target)>& removed);
    // Folds what this run recorded into the manifest. Raises shell::Failure.
    void finish();

  private:
    ManifestEntry entryFor(const Target& target) const;

    QString outputFolder_;
    QString settings_;
    bool deleteGone_;
    bool dryRun_;
    Manifest manifest_;
    QSet<QString> planned_; // with --delete: every target of the run, below the output folder
    QSet<QString> dropped_; // entries no longer true, left out of the manifest
};

} // namespace cli
