#include "cli/batch_convert.h"
#include "cli/bookkeeping_file.h"
#include "cli/folder_art.h"
#include "cli/manifest.h"
#include "cli/mirror.h"
#include "cli/output_tree.h"
#include "cli/source_gathering.h"
#include "cli/target_plan.h"
#include "cli/terminal_views.h"
#include "cli/track_order.h"
#include "convert/conversion_run.h"
#include "convert/run_folder.h"
#include "platform/file_systems.h"
#include "platform/qt_system.h"
#include "results/file_copy.h"
#include "shell/app_context.h"
#include "shell/path_helpers.h"
#include "shell/visible_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>

namespace cli {

namespace {

// How many finished files per slot may wait for an earlier track of their folder.
constexpr int kHeldPerJob = 4;

void print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// Converts the sources and saves each result as soon as it is handed over, so that the
// run folder holds only the files in flight and an interrupted run keeps what it saved.
class BatchConversion : public convert::RunObserver {
  public:
    BatchConversion(const Options& options, QString appFolder)
        : options_(options), appFolder_(std::move(appFolder)), progress_(stream_, options.quiet),
          outputTree_(options.outputFolder) {}

    int run();

    void runFolderFailed(const convert::StepFailure& failure) override;
    void fileStarted(int position, int count, const QString& source) override;
    void fileReported(int position, int count, const convert::FileReport& report) override;
    void runFinished(const convert::RunReport& report) override;

  private:
    bool makeOutputFolder();
    // Plans every source with a fresh stream and planner, handing each target on.
    void forEachTarget(const PassedOver& passedOver, const PassedOver& failed,
                       const std::function<void(Target)>& take);
    UpToDateRule upToDateRule();
    int list();
    void startNextBatch();
    void passOver(const QString& shown, const QString& reason);
    void failBeforeConverting(const QString& shown, const QString& reason);
    // `source` as the job opened it.
    void save(const Target& target, const QString& convertedPath, const FileStamp& source);
    bool outputLost() const;
    void stopSaving(const Target& target, const QString& reason);
    void copyArtBeside(const Target& target, int folder);
    void complain(const QString& path, const QString& reason);
    void warn(const QString& path, const QString& reason);
    int finish();
    // 128 + the number of the termination signal that ended the run, as shells count.
    int endedBySignal() const { return 128 + lifetime_.endingSignal(); }
    // The album art goes beside the files of a tree (-r, or the shards of its --list),
    // unless they all go into one folder.
    bool copiesArt() const {
        return (options_.recurse || options_.withTargets) && !options_.flat && options_.copyArt;
    }

    const Options& options_;
    QString appFolder_;
    ErrorStream stream_ = ErrorStream::standardError();
    TerminalProgress progress_;
    platform::StdRandomSource random_;
    platform::SystemClock clock_;
    platform::QtProcessStarter processes_;
    shell::Lifetime lifetime_;
    QElapsedTimer clockedRun_;
    std::optional<Mirror> mirror_; // made once the output folder is there
    QStringList listed_;           // the --files-from entries
    // The run goes a batch at a time, so that memory does not grow with the library: the
    // plan is streamed once to count and know the sources, then again batch by batch.
    convert::ConversionRun* conversion_ = nullptr;
    std::unique_ptr<SourceStream> batchSources_;
    std::optional<TargetPlanner> batchPlanner_;
    QList<Target> toConvert_; // the batch's, by its positions from 1
    int batchStart_ = 0;      // the files of the run before this batch
    int total_ = 0;           // the files the run converts
    // Every source of the run, which no save may write over; known once they are planned.
    results::SourceFiles sources_;
    OutputTree outputTree_;
    std::optional<shell::NameRule> names_; // for the file system the targets go to
    std::optional<QString> reachedFolder_; // the folder -u last walked to, below the output
    bool reached_ = false;                 // and whether it was reached
    // Onto a card, each folder's files are saved in source order (track_order.h).
    TrackOrder trackOrder_;
    // Each source is counted once: converted, skipped, failed, or not attempted when the
    // output stopped taking files.
    int converted_ = 0;
    int upToDate_ = 0;
    int passedOver_ = 0;
    int failed_ = 0;
    int settled_ = 0;       // the files to convert that were saved or failed
    bool stopped_ = false;  // the output folder is full or gone
    bool troubled_ = false; // something beside the files failed (art, the manifest)
    FolderArt folderArt_{
        options_.mp3.artSize, options_.update, appFolder_,
        [this](const QString& target, const QString& reason) { warn(target, reason); }};
    int removed_ = 0;
};

int BatchConversion::run() {
    clockedRun_.start();
    const convert::RunFolderUpkeep runFolders(lifetime_);
    // Until the run starts there is nothing of ours to clean up: a termination signal
    // during the scan ends the program as it would any other.
    if (!options_.list && !makeOutputFolder())
        return kUsageError;
    // Names are decided before anything converts, for the file system they go to.
    names_ = shell::NameRule::forFolder(options_.outputFolder, platform::kernelFileSystems(),
                                        options_.safeNames);
    mirror_.emplace(
        options_, *names_,
        [this](const QString& refusal) {
            troubled_ = true;
            stream_.printLine(kProgramName + QStringLiteral(": ") + refusal);
        },
        [this](const QString& line) {
            stream_.printLine(kProgramName + QStringLiteral(": ") + line);
        });
    const PassedOver passOverLoudly = [this](const QString& shown, const QString& reason) {
        passOver(shown, reason);
    };
    const PassedOver failLoudly = [this](const QString& shown, const QString& reason) {
        failBeforeConverting(shown, reason);
    };
    listed_ = readListEntries(options_, passOverLoudly, failLoudly);
    if (options_.list)
        return list();
    int sources = 0;
    forEachTarget(passOverLoudly, failLoudly, [&](const Target& target) {
        ++sources;
        sources_.add(target.source);
        if (target.upToDate) {
            ++upToDate_;
            // Art that came after its album was converted still joins it.
            if (copiesArt()) {
                try {
                    copyArtBeside(target, outputTree_.open(target.savedBelow).descriptor());
                } catch (...) {
                    warn(target.path(),
                         shell::describeCurrentException() + QStringLiteral("; no art copied"));
                }
            }
        } else
            ++total_;
    });
    if (total_ == 0) {
        if (sources == 0)
            stream_.printLine(kProgramName + QStringLiteral(": no FLAC files to convert"));
        return finish();
    }

    // From here on a termination signal ends the running tools and removes the files in
    // flight, as it does for the program; what was saved stays.
    lifetime_.endOnTerminationSignals();
    convert::ConversionRun conversion({processes_, random_, clock_}, lifetime_, appFolder_,
                                      progress_, progress_);
    conversion.addObserver(this);
    conversion.setFilesInFlight(options_.jobs);
    // A file held back for the order of its folder waits in the run folder; a few per
    // slot keep every slot busy past a long track without filling the temporary folder.
    trackOrder_ = TrackOrder(names_->portable());
    conversion.setMayBegin([this] { return trackOrder_.held() < kHeldPerJob * options_.jobs; });
    conversion.setMp3Choices(options_.mp3);
    // Each file is saved as it is told: the report need not list them all.
    conversion.setKeepsFiles(false);
    conversion_ = &conversion;
    // The same plan again (its names already told), a batch at a time.
    const PassedOver silent = [](const QString&, const QString&) {};
    batchSources_ = std::make_unique<SourceStream>(options_, listed_, silent, silent);
    batchPlanner_.emplace(options_.outputFolder, *names_, upToDateRule());
    startNextBatch();
    QCoreApplication::exec();
    return lifetime_.ending() && !stopped_ ? endedBySignal() : finish();
}

bool BatchConversion::makeOutputFolder() {
    const QString& folder = options_.outputFolder;
    if (QFileInfo::exists(folder))
        return true;
    if (!QDir().mkpath(folder)) {
        stream_.printLine(kProgramName +
                          QStringLiteral(": cannot make the output folder '%1'").arg(folder));
        return false;
    }
    if (!options_.quiet)
        stream_.printLine(kProgramName +
                          QStringLiteral(": made the output folder '%1'").arg(folder));
    return true;
}

UpToDateRule BatchConversion::upToDateRule() {
    return [this](const Target& target) {
        mirror_->planned(target);
        if (!options_.update)
            return false;
        // Never up to date behind a link of another user's: the save says why. Files come
        // folder by folder: each folder is walked once.
        if (!reachedFolder_ || *reachedFolder_ != target.savedBelow) {
            reachedFolder_ = target.savedBelow;
            reached_ = outputTree_.reaches(target.savedBelow);
        }
        return reached_ && mirror_->upToDate(target);
    };
}

void BatchConversion::forEachTarget(const PassedOver& passedOver, const PassedOver& failed,
                                    const std::function<void(Target)>& take) {
    SourceStream sources(options_, listed_, passedOver, failed);
    TargetPlanner planner(options_.outputFolder, *names_, upToDateRule());
    while (const std::optional<Source> source = sources.next())
        take(planner.plan(*source));
}

// Files in flight end together at a batch's end; batches this long keep the slots that
// stand idle then below one percent of the run.
constexpr int kBatchFilesPerJob = 64;

void BatchConversion::startNextBatch() {
    batchStart_ += int(toConvert_.size());
    toConvert_.clear();
    QStringList paths;
    QStringList folders;
    while (paths.size() < qsizetype(kBatchFilesPerJob) * options_.jobs) {
        const std::optional<Source> source = batchSources_->next();
        if (!source)
            break;
        Target target = batchPlanner_->plan(*source);
        if (target.upToDate)
            continue;
        paths << target.source;
        folders << names_->key(target.savedBelow);
        toConvert_ << std::move(target);
    }
    if (paths.isEmpty()) {
        QCoreApplication::exit(0);
        return;
    }
    trackOrder_.startBatch(folders);
    const QString bitrate = options_.bitrate;
    conversion_->start(paths, [bitrate] { return bitrate; });
}

// What would be converted and where, one record a source: the source as this folder
// reaches it, a tab, the target below the output folder; each escaped (manifest.h).
int BatchConversion::list() {
    const char end = options_.nulSeparated ? '\0' : '\n';
    QString here = QDir::currentPath();
    if (!here.endsWith(QLatin1Char('/')))
        here += QLatin1Char('/');
    QByteArray records;
    const auto flush = [&records] {
        std::fwrite(records.constData(), 1, size_t(records.size()), stdout);
        records.clear();
    };
    // Each part is encoded straight into the records: a library's worth of lines.
    QStringEncoder utf8(QStringEncoder::Utf8);
    const auto add = [&](QStringView text) {
        const qsizetype used = records.size();
        records.resize(used + utf8.requiredSpace(text.size()));
        records.truncate(utf8.appendToBuffer(records.data() + used, text) - records.constData());
    };
    const PassedOver tell = [this](const QString& shown, const QString& reason) {
        passOver(shown, reason);
    };
    // A terminal is shown names as every line of the program shows them, their control
    // characters made visible; a pipe or a file gets records that read back.
    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    const auto shownField = [terminal](const QString& field) {
        return terminal ? shell::visibleText(field) : escapedField(field);
    };
    forEachTarget(tell, tell, [&](const Target& target) {
        if (target.upToDate)
            return;
        const QString source =
            target.source.startsWith(here) ? target.source.mid(here.size()) : target.source;
        add(shownField(source));
        records += '\t';
        if (!target.savedBelow.isEmpty()) {
            add(shownField(target.savedBelow));
            records += '/';
        }
        add(shownField(target.name));
        records += end;
        if (records.size() >= 64 * 1024)
            flush();
    });
    flush();
    std::fflush(stdout);
    return passedOver_ == 0 ? kAllSaved : kSomeFailed;
}

void BatchConversion::passOver(const QString& shown, const QString& reason) {
    ++passedOver_;
    stream_.printLine(kProgramName + QStringLiteral(": ") + shown + QStringLiteral(": ") + reason);
}

void BatchConversion::failBeforeConverting(const QString& shown, const QString& reason) {
    ++failed_;
    stream_.printLine(kProgramName + QStringLiteral(": ") + shown + QStringLiteral(": ") + reason);
}

void BatchConversion::runFolderFailed(const convert::StepFailure& failure) {
    const QString where = failure.details.isEmpty()
                              ? QString()
                              : QStringLiteral(" (") + failure.details + QLatin1Char(')');
    stream_.printLine(kProgramName + QStringLiteral(": no usable temporary folder: ") +
                      failure.description + where);
}

void BatchConversion::fileStarted(int position, int count, const QString& source) {
    // Below a folder tree the path says which album a file comes from.
    const QString& below = toConvert_.at(position - 1).below;
    const QString shown = below.isEmpty() ? shell::fileNamePart(source)
                                          : below + QLatin1Char('/') + shell::fileNamePart(source);
    // Sources added since the count (by another run sharing the folders) raise it.
    total_ = std::max(total_, batchStart_ + count);
    progress_.showFile(batchStart_ + position, total_, shown);
}

void BatchConversion::fileReported(int position, int, const convert::FileReport& report) {
    progress_.fileFinished();
    QString converted;
    if (report.gaveNoResult()) {
        ++settled_;
        complain(report.source, report.reason());
    } else if (report.converted) {
        converted = report.converted->path;
        if (!report.note.isEmpty())
            progress_.fileNoted(report.source, report.note);
    }
    const FileStamp source{report.openedSource.size, report.openedSource.modified};
    trackOrder_.ended(position, [this, position, converted, source] {
        if (!converted.isEmpty())
            save(toConvert_.at(position - 1), converted, source);
    });
}

void BatchConversion::save(const Target& target, const QString& convertedPath,
                           const FileStamp& source) {
    // After a stop the files still waiting are left to go with the run folder.
    if (stopped_)
        return;
    ++settled_;
    try {
        // Made and opened one folder at a time, so no neighbour's link steers the save.
        const OpenFolder folder = outputTree_.open(target.savedBelow);
        // A source saved into its own folder under its own name (a "song.mp3") stays.
        if (sources_.includesAt(folder.descriptor(), target.name))
            throw results::TargetKeptBack(QStringLiteral("Is the source file"));
        results::copyFileReplacingAt(convertedPath, folder.descriptor(), target.name);
        ++converted_;
        // Art that cannot be copied is told by itself, the saved file counted as saved.
        if (copiesArt())
            copyArtBeside(target, folder.descriptor());
    } catch (...) {
        shell::deleteFileQuietly(convertedPath);
        if (outputLost())
            stopSaving(target, shell::describeCurrentException());
        else
            complain(target.path(),
                     shell::describeCurrentException() + QStringLiteral("; not saved"));
        return;
    }
    try {
        mirror_->saved(target, source);
    } catch (const WaitInterrupted&) {
        // The signal ends the run; the file stays saved.
    } catch (...) {
        warn(target.path(),
             QStringLiteral("saved, but not recorded: ") + shell::describeCurrentException());
    }
    // Saved or not, the file has left the run: the run folder holds only what is in flight.
    shell::deleteFileQuietly(convertedPath);
}

// Whether the failure being handled says that the output takes no more files: its
// device is full, failing or gone, or the output folder itself has vanished.
bool BatchConversion::outputLost() const {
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
void BatchConversion::stopSaving(const Target& target, const QString& reason) {
    ++failed_;
    stopped_ = true;
    stream_.printLine(kProgramName + QStringLiteral(": ") + target.path() + QStringLiteral(": ") +
                      reason + QStringLiteral("; stopped, the output folder takes no more files"));
    lifetime_.endProgram();
}

void BatchConversion::copyArtBeside(const Target& target, int folder) {
    folderArt_.copyBeside(QFileInfo(target.source).absolutePath(), folder, target.folder);
}

void BatchConversion::complain(const QString& path, const QString& reason) {
    ++failed_;
    progress_.fileFailed(path, reason);
}

void BatchConversion::warn(const QString& path, const QString& reason) {
    troubled_ = true;
    progress_.fileFailed(path, reason);
}

void BatchConversion::runFinished(const convert::RunReport&) {
    // One more pass of the event loop first: a termination signal that came during the
    // last save still counts.
    QTimer::singleShot(0, [this] {
        if (lifetime_.ending())
            QCoreApplication::exit(0);
        else
            startNextBatch();
    });
}

int BatchConversion::finish() {
    stream_.endProgress();
    if (stopped_) {
        // Nothing more is written to an output that takes no more: nothing is removed,
        // and the journal of what was saved stays beside the manifest for the next run.
    } else if (options_.deleteGone && passedOver_ > 0) {
        // A folder that could not be read this time must not lose its targets.
        stream_.printLine(kProgramName +
                          QStringLiteral(": nothing deleted, since some sources were skipped"));
    } else if (options_.deleteGone) {
        removed_ = mirror_->removeGone(outputTree_, [this](const QString& target) {
            if (!options_.quiet)
                stream_.printLine(kProgramName + QStringLiteral(": removed ") + target +
                                  QStringLiteral(" (its source is gone)"));
        });
    }
    try {
        if (!stopped_)
            mirror_->finish();
    } catch (const WaitInterrupted& interrupted) {
        return 128 + interrupted.signal;
    } catch (...) {
        warn(options_.outputFolder + QLatin1Char('/') + kManifestName,
             shell::describeCurrentException());
    }
    if (!options_.quiet) {
        QString where = options_.outputFolder;
        if (!where.endsWith(QLatin1Char('/')))
            where += QLatin1Char('/');
        QString more =
            options_.deleteGone ? QStringLiteral(", %1 removed").arg(removed_) : QString();
        if (stopped_)
            more += QStringLiteral(", %1 not attempted").arg(std::max(0, total_ - settled_));
        stream_.printLine(QStringLiteral("%1 converted, %2 skipped, %3 failed%4 into %5 in %6 s")
                              .arg(converted_)
                              .arg(upToDate_ + passedOver_)
                              .arg(failed_)
                              .arg(more)
                              .arg(shell::visibleText(where))
                              .arg(double(clockedRun_.elapsed()) / 1000.0, 0, 'f', 1));
    }
    const bool nothingAtAll = converted_ + upToDate_ + failed_ == 0;
    return failed_ == 0 && passedOver_ == 0 && !troubled_ && !stopped_ && !nothingAtAll
               ? kAllSaved
               : kSomeFailed;
}

} // namespace

int runProgram(const QStringList& arguments, const QString& appFolder) {
    const CommandLine line = parseCommandLine(arguments);
    switch (line.action) {
    case CommandLine::Action::Help:
        print(stdout, helpText());
        return kAllSaved;
    case CommandLine::Action::Version:
        print(stdout, versionText());
        return kAllSaved;
    case CommandLine::Action::UsageError:
        print(stderr, kProgramName + QStringLiteral(": ") + shell::visibleText(line.error) +
                          QLatin1Char('\n') + QStringLiteral("Try '") + kProgramName +
                          QStringLiteral(" --help' for more information.\n"));
        return kUsageError;
    case CommandLine::Action::Convert:
        break;
    }
    return BatchConversion(line.options, appFolder).run();
}

} // namespace cli
