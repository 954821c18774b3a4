#include "cli/result_saving.h"
#include "cli/bookkeeping_file.h"
#include "results/file_copy.h"
#include "shell/failure.h"
#include "shell/path_helpers.h"

#include <QFileInfo>
#include <cerrno>

namespace cli {

ResultSaving::ResultSaving(const Options& options, RunPlan& plan, RunTally& tally,
                           shell::Lifetime& lifetime, const QString& appFolder)
    : options_(options), plan_(plan), tally_(tally), lifetime_(lifetime),
      folderArt_(
          options.mp3.artSize, options.update, appFolder,
          [&tally](const QString& target, const QString& reason) { tally.warn(target, reason); }) {}

void ResultSaving::upToDate(const Target& target) {
    // The art of a folder is looked for once, through the folder the plan holds open.
    if (!copiesArt() || folderArt_.came(target.folder))
        return;
    try {
        copyArtBeside(target, plan_.plannedFolder());
    } catch (...) {
        tally_.warn(target.path(),
                    shell::describeCurrentException() + QStringLiteral("; no art copied"));
    }
}

void ResultSaving::save(const Target& target, const QString& convertedPath,
                        const FileStamp& source) {
    // After a stop the files still waiting are left to go with the run folder.
    if (stopped_)
        return;
    ++tally_.settled;
    try {
        // Made and opened one folder at a time, so no neighbour's link steers the save.
        const OpenFolder folder = plan_.outputTree().open(target.savedBelow);
        // A source saved into its own folder under its own name (a "song.mp3") stays.
        if (plan_.sources().includesAt(folder.descriptor(), target.name))
            throw results::TargetKeptBack(QStringLiteral("Is the source file"));
        results::copyFileReplacingAt(convertedPath, folder.descriptor(), target.name);
        ++tally_.converted;
        // Art that cannot be copied is told by itself, the saved file counted as saved.
        if (copiesArt())
            copyArtBeside(target, folder.descriptor());
    } catch (...) {
        shell::deleteFileQuietly(convertedPath);
        if (outputLost())
            stopSaving(target, shell::describeCurrentException());
        else
            tally_.complain(target.path(),
                            shell::describeCurrentException() + QStringLiteral("; not saved"));
        return;
    }
    try {
        plan_.mirror().saved(target, source);
    } catch (const WaitInterrupted&) {
        // The signal ends the run; the file stays saved.
    } catch (...) {
        tally_.warn(target.path(), QStringLiteral("saved, but not recorded: ") +
                                       shell::describeCurrentException());
    }
    // Saved or not, the file has left the run: the run folder holds only what is in flight.
    shell::deleteFileQuietly(convertedPath);
}

// Whether the failure being handled says that the output takes no more files: its
// device is full, failing or gone, or the output folder itself has vanished.
bool ResultSaving::outputLost() const {
    try {
        throw;
    } catch (const shell::SystemFailure& failure) {
        switch (failure.number()) {
        case ENOSPC:
        case EDQUOT:
        case EIO:
        case ENODEV:
        case ENXIO:
        case EROFS:
        case ENOTCONN: // a FUSE mount whose program is gone
            return true;
        case ENOENT:
        case ENOTDIR:
        case ESTALE:
            return !QFileInfo(options_.outputFolder).isDir();
        default:
            return false;
        }
    } catch (...) {
        return false;
    }
}

// Ends the run at once: no file begins, the files in flight and those waiting for their
// turn are removed with the run folder, and the summary counts them as not attempted.
void ResultSaving::stopSaving(const Target& target, const QString& reason) {
    ++tally_.failed;
    stopped_ = true;
    tally_.say(target.path() + QStringLiteral(": ") + reason +
               QStringLiteral("; stopped, the output folder takes no more files"));
    lifetime_.endProgram();
}

void ResultSaving::copyArtBeside(const Target& target, int folder) {
    folderArt_.copyBeside(QFileInfo(target.source).absolutePath(), folder, target.folder);
}

} // namespace cli
