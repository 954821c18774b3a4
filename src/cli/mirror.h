#pragma once
// The output folder as a mirror of the sources: which targets -u may skip, what each
// save records, and which targets --delete may remove.
//
// What is the program's: a target it saved for a library (the folder a source's path
// is below: a tree of -r, or the current folder for the relative names of a list). Only
// those are ever removed, and only by a run over that library, while each is still
// the file that was saved. A target the date rule passed, one an earlier version's
// manifest lists and one of a source named by its absolute path are only taken in.

#include "cli/command_line.h"
#include "cli/manifest.h"
#include "cli/output_tree.h"
#include "cli/target_plan.h"
#include "shell/portable_names.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace cli {

class Mirror {
  public:
    using Told = Manifest::Told;

    // Reads the manifest of the output folder when -u or --delete needs it; targets
    // and entries are compared as `names` compares names. `refused` hears each
    // bookkeeping file that is not the user's own regular file, `told` any other line.
    Mirror(const Options& options, const shell::NameRule& names, Told refused, Told told);

    // Notes a target of this run (every one, skipped or not): --delete spares it.
    void planned(const Target& target);
    // Whether -u may skip `target`. With an entry in the manifest: only while the target
    // was made from this very source of this library, unchanged since, with these
    // settings and this folder picture, and is still as it was saved; a target made
    // from another source never is. Without a manifest (a folder converted before
    // there was one): the date rule, for a regular file of the user's own, and a
    // target that passes it is taken in (recorded, not as saved; not in a dry run).
    // `source` is the file the source's name leads to, as one look found it (none when
    // it is not a regular file); `folder` the open folder the target is in.
    bool upToDate(const Target& target, const std::optional<FileStamp>& source, int folder);
    // What the manifest is to say of `target` once it is saved (all but the saved file's
    // stamp); `source` as the job that converted it opened it.
    ManifestEntry entryFor(const Target& target, const FileStamp& source);
    // Records a target just saved, with the entry entryFor gave and `saved` the stamp of
    // the saved file. Raises shell::Failure or WaitInterrupted.
    void saved(const Target& target, ManifestEntry entry, const FileStamp& saved);

    // With --delete: every target saved for a library of this run that this run did
    // not plan, while it is still the file that was saved (never one the user made or
    // changed), and then the folders that held them once they are empty; all through
    // the folders of `tree`, never by path. Nothing when a library of the run is missing
    // or empty (`told` hears why). `removed` hears each target's path below the output
    // folder. Answers how many were removed.
    int removeGone(const OutputTree& tree, const std::function<void(const QString&)>& removed);
    // Folds what this run recorded into the manifest. Raises shell::Failure or
    // WaitInterrupted.
    void finish();

  private:
    struct Picture {
        QString path;
        FileStamp stamp;
    };
    QString libraryOf(const Target& target);
    Picture pictureOf(const Target& target);
    bool passesDateRule(const Target& target, const FileStamp& source, int folder) const;
    std::optional<QString> whyNothingRemoved() const;
    void removeEmptied(const OutputTree& tree, const QSet<QString>& folders) const;

    QString outputFolder_;
    QString settings_;
    bool deleteGone_;
    bool dryRun_;
    bool embedsFolderArt_;
    Told told_;
    Manifest manifest_;
    QSet<QString> planned_; // with --delete: the keys of every target of the run
    QSet<QString> dropped_; // keys of entries no longer true, left out of the manifest
    // With --delete: each library of the run, and whether it gave a source.
    QHash<QString, bool> libraries_;
    QStringList missing_;               // folders named with -r that are not there
    QHash<QString, QString> canonical_; // library as reached -> its canonical path
    std::optional<std::pair<QString, QString>> lastLibrary_; // the last one asked for
    std::optional<std::pair<QString, Picture>> lastPicture_; // source folder -> picture
};

} // namespace cli
