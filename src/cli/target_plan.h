#pragma once
// Where each source of a terminal run is saved: the folder under the output folder, the
// name (with the "(2)" rule inside each folder, in source order), and whether -u skips it.

#include "shell/portable_names.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>

namespace cli {

struct Source {
    QString path;           // absolute
    QString relativeFolder; // below the output folder; "" for the output folder itself
    // What the mirror's manifest knows it by: its path below its tree, a listed relative
    // name cleaned, else its absolute path.
    QString key = {};
    // A target below the output folder that came with it (a --list record), or "".
    QString fixedTarget = {};
};

struct Target {
    QString source;
    QString key;        // as the source's
    QString below;      // the source's folder kept below the output folder, or ""
    QString savedBelow; // `below` with names that fit where they are saved
    QString folder;     // the output folder with `savedBelow`, without a trailing '/'
    QString name;
    bool upToDate = false; // -u may skip it

    QString path() const { return folder + QLatin1Char('/') + name; }
    // The path below the output folder, as saved.
    QString relativePath() const {
        return savedBelow.isEmpty() ? name : savedBelow + QLatin1Char('/') + name;
    }
};

// Whether -u may skip a planned target.
using UpToDateRule = std::function<bool(const Target& target)>;

// The rule without a manifest: the target is a file (no folder, no FIFO) not older than
// its source.
bool notOlderThanSource(const Target& target);

// A relative name from a list keeps its folder, unless it leads out of the current
// folder ("../x.flac"): that one, like an absolute name, goes to the output folder.
QString folderOfListedName(const QString& name);

// Plans the targets one source at a time, in source order. Every source claims its name
// as it comes, whether it converts later or not, so the names never depend on which file
// finishes first: a later source of a name already claimed in the same folder gets
// "name (2).mp3", and so on. Folder and file names are made to fit by `rule` first, and
// compared as it compares. A source with a fixed target keeps it as it is. `upToDate`
// (by default notOlderThanSource) marks what -u may skip.
//
// What it keeps per target is a hash of its path, so that a library of any size is
// planned in the same memory; two paths of one hash (about one chance in 10^11 for
// 10,000 targets) would only give the later one a number it did not need.
class TargetPlanner {
  public:
    explicit TargetPlanner(QString outputFolder,
                           const shell::NameRule& rule = shell::NameRule::posix(),
                           UpToDateRule upToDate = {});
    Target plan(const Source& source);

  private:
    QString outputFolder_;
    shell::NameRule rule_;
    UpToDateRule upToDate_;
    QSet<size_t> claimed_;
    QString lastBelow_ = QStringLiteral("\n"); // no folder is named so: nothing made yet
    bool lastFixed_ = false;
    QString lastSavedBelow_;
    QString lastFolder_;
    size_t lastFolderKey_ = 0; // the hash of its key
};

} // namespace cli
