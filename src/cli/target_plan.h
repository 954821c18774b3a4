#pragma once
// Where each source of a terminal run is saved: the folder under the output folder, the
// name (with the "(2)" rule inside each folder, in source order), and whether -u skips it.

#include "shell/portable_names.h"

#include <QList>
#include <QString>

namespace cli {

struct Source {
    QString path;           // absolute
    QString relativeFolder; // below the output folder; "" for the output folder itself
};

struct Target {
    QString source;
    QString below;      // the source's folder kept below the output folder, or ""
    QString savedBelow; // `below` with names that fit where they are saved
    QString folder;     // the output folder with `savedBelow`, without a trailing '/'
    QString name;
    bool upToDate = false; // the target is a file (no folder, no FIFO) not older than the source

    QString path() const { return folder + QLatin1Char('/') + name; }
};

// The folder a file found below `root` keeps under the output folder: its own folder
// relative to `root` ("" for a file in `root` itself).
QString folderBelow(const QString& root, const QString& file);

// A relative name from a list keeps its folder, unless it leads out of the current
// folder ("../x.flac"): that one, like an absolute name, goes to the output folder.
QString folderOfListedName(const QString& name);

// The targets in source order. Every source claims its name as it comes, whether it
// converts later or not, so the names never depend on which file finishes first: a later
// source of a name already claimed in the same folder gets "name (2).mp3", and so on.
// Folder and file names are made to fit by `rule` first, and compared as it compares.
QList<Target> planTargets(const QList<Source>& sources, const QString& outputFolder,
                          const shell::NameRule& rule = shell::NameRule::posix());

} // namespace cli
