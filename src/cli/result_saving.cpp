#include "cli/result_saving.h"
#include "cli/bookkeeping_file.h"
#include "results/file_copy.h"
#include "shell/failure.h"
#include "shell/path_helpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <pthread.h>

namespace cli {

namespace {

// Termination signals go to the event loop's thread alone, whose waits (the manifest's
// lock) take them; the saving thread finishes the copy it is making.
void leaveTerminationSignalsToTheEventLoop() {
    thread_local bool blocked = false;
    if (blocked)
        return;
    sigset_t set;
    sigemptyset(&set);
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&set, number);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    blocked = true;
}

} // namespace

ResultSaving::ResultSaving(const Options& options, RunPlan& plan, RunTally& tally,
                           shell::Lifetime& lifetime, const QString& appFolder)
    : options_(options), plan_(plan), tally_(tally), lifetime_(lifetime),
      folderArt_(options.mp3.artSize, options.update, appFolder,
                 [this](const QString& target, const QString& reason) {
                     artFailures_.append({target, reason});
                 }),
      outputTree_(options.outputFolder) {
    // One save after another, in the order they are handed over.
    thread_.setMaxThreadCount(1);
    thread_.setExpiryTimeout(-1);
}

ResultSaving::~ResultSaving() {
    halt();
}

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
    tellArtFailures();
}

void ResultSaving::tellArtFailures() {
    for (const auto& [target, reason] : std::as_const(artFailures_))
        tally_.warn(target, reason);
    artFailures_.clear();
}

void ResultSaving::save(const Target& target, const QString& convertedPath,
                        const FileStamp& source) {
    // After a stop the files still waiting are left to go with the run folder.
    if (stopped_)
        return;
    // Taken out of the run folder now, open: the run folder holds only the files in
    // flight, and goes at a batch's end or an interrupt whatever the saves still do.
    auto converted = std::make_shared<shell::OwnedDescriptor>(
        ::open(QFile::encodeName(convertedPath).constData(), O_RDONLY | O_CLOEXEC));
    const int openFailure = errno;
    shell::deleteFileQuietly(convertedPath);
    ++pending_;
    ManifestEntry entry = plan_.mirror().entryFor(target, source);
    thread_.start([this, target, converted, openFailure, entry = std::move(entry)] {
        Saved saved = saveNow(target, converted->descriptor(), openFailure);
        QMetaObject::invokeMethod(
            &events_,
            [this, target, entry, saved = std::move(saved)] { takeIn(target, entry, saved); },
            Qt::QueuedConnection);
    });
}

// On the saving thread: touches only the output and the folder art.
ResultSaving::Saved ResultSaving::saveNow(const Target& target, int converted, int openFailure) {
    leaveTerminationSignalsToTheEventLoop();
    Saved saved;
    if (halted_)
        return saved;
    try {
        if (converted < 0)
            throw shell::SystemFailure(openFailure);
        // Made and opened one folder at a time, so no neighbour's link steers the save.
        const OpenFolder folder = outputTree_.open(target.savedBelow);
        // A source saved into its own folder under its own name (a "song.mp3") stays.
        if (plan_.sources().includesAt(folder.descriptor(), target.name))
            throw results::TargetKeptBack(QStringLiteral("Is the source file"));
        results::copyOpenFileReplacingAt(converted, folder.descriptor(), target.name);
        saved.end = Saved::End::Saved;
        saved.stamp = FileStamp::at(folder.descriptor(), target.name).value_or(FileStamp{});
        // Art that cannot be copied is told by itself, the saved file counted as saved.
        if (copiesArt())
            copyArtBeside(target, folder.descriptor());
    } catch (...) {
        saved.reason = shell::describeCurrentException();
        if (saved.end == Saved::End::Saved) {
            artFailures_.append({target.path(), saved.reason + QStringLiteral("; no art copied")});
        } else if (outputLost()) {
            // Nothing more is written to it: the saves still waiting are dropped.
            saved.end = Saved::End::OutputLost;
            halted_ = true;
        } else {
            saved.end = Saved::End::NotSaved;
        }
    }
    saved.artFailures = std::exchange(artFailures_, {});
    return saved;
}

// On the event loop, in the order of the saves.
void ResultSaving::takeIn(const Target& target, ManifestEntry entry, Saved saved) {
    --pending_;
    for (const auto& [path, reason] : std::as_const(saved.artFailures))
        tally_.warn(path, reason);
    // A termination signal ended the run: a save that failed meanwhile is not told.
    const bool interrupted = lifetime_.ending() && !stopped_;
    switch (saved.end) {
    case Saved::End::Dropped:
        break;
    case Saved::End::OutputLost:
        ++tally_.settled;
        if (!stopped_ && !interrupted)
            stopSaving(target, saved.reason);
        break;
    case Saved::End::NotSaved:
        ++tally_.settled;
        if (!interrupted)
            tally_.complain(target.path(), saved.reason + QStringLiteral("; not saved"));
        break;
    case Saved::End::Saved:
        ++tally_.settled;
        ++tally_.converted;
        // Once a termination signal has come, nothing waits for the manifest's lock any
        // more: a file saved then stays, unrecorded, and the next -u converts it again.
        if (interrupted || waitInterrupted_)
            break;
        try {
            plan_.mirror().saved(target, std::move(entry), saved.stamp);
        } catch (const WaitInterrupted&) {
            // The signal ends the run; the file stays saved, and no other save begins.
            waitInterrupted_ = true;
            halted_ = true;
        } catch (...) {
            tally_.warn(target.path(), QStringLiteral("saved, but not recorded: ") +
                                           shell::describeCurrentException());
        }
        break;
    }
    if (pending_ == 0 && idle_)
        std::exchange(idle_, {})();
}

void ResultSaving::halt() {
    halted_ = true;
    idle_ = {};
    thread_.clear();
    thread_.waitForDone();
    QCoreApplication::sendPostedEvents(&events_, QEvent::MetaCall);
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
    // Sources are absolute paths: their folder is what comes before the last slash.
    const qsizetype slash = target.source.lastIndexOf(QLatin1Char('/'));
    folderArt_.copyBeside(target.source.left(std::max<qsizetype>(slash, 1)), folder, target.folder);
}

} // namespace cli
