#include "cli/batch_convert.h"
#include "cli/bookkeeping_file.h"
#include "cli/command_line.h"
#include "cli/result_saving.h"
#include "cli/run_plan.h"
#include "cli/track_order.h"
#include "convert/conversion_run.h"
#include "convert/run_folder.h"
#include "platform/qt_system.h"
#include "shell/app_context.h"
#include "shell/path_helpers.h"
#include "shell/visible_text.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

namespace cli {

namespace {

// How many finished files per slot may wait for an earlier track of their folder.
constexpr int kHeldPerJob = 4;

// Files in flight end together at a batch's end; batches this long keep the slots that
// stand idle then below one percent of the run.
constexpr int kBatchFilesPerJob = 64;

void print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

// The run's schedule: the plan's targets go to the engine a batch at a time, each result
// to its save in the order of its folder, and the run ends with the tally.
class BatchConversion : public convert::RunObserver {
  public:
    BatchConversion(const Options& options, const QString& appFolder)
        : options_(options), appFolder_(appFolder), plan_(options, tally_),
          saving_(options, plan_, tally_, lifetime_, appFolder) {}

    std::optional<int> start();
    // The exit status once the event loop has ended.
    int ended();

    void runFolderFailed(const convert::StepFailure& failure) override;
    void fileStarted(int position, int count, const QString& source) override;
    void fileReported(int position, int count, const convert::FileReport& report) override;
    void runFinished(const convert::RunReport& report) override;

  private:
    void startConverting();
    void startNextBatch();
    // The run is over: the event loop ends (or, before it runs, the status is kept).
    void end();
    int finish();
    // 128 + the number of the termination signal that ended the run, as shells count.
    int endedBySignal() const { return 128 + lifetime_.endingSignal(); }

    const Options& options_;
    QString appFolder_;
    QElapsedTimer clockedRun_;
    platform::StdRandomSource random_;
    platform::SystemClock clock_;
    platform::QtProcessStarter processes_;
    shell::Lifetime lifetime_;
    std::optional<convert::RunFolderUpkeep> runFolders_;
    RunTally tally_{options_.quiet};
    RunPlan plan_;
    ResultSaving saving_;
    std::optional<convert::ConversionRun> conversion_;
    // Onto a card, each folder's files are saved in source order (track_order.h).
    TrackOrder trackOrder_;
    QList<Target> toConvert_; // the batch's, by its positions from 1
    int batchStart_ = 0;      // the files of the run before this batch
    int total_ = 0;           // the files the run converts
    int removed_ = 0;
    bool looping_ = false;         // the caller's event loop runs the conversion
    std::optional<int> endedWith_; // the status, when the run ended before the loop ran
};

std::optional<int> BatchConversion::start() {
    clockedRun_.start();
    runFolders_.emplace(lifetime_);
    // Until the run starts there is nothing of ours to clean up: a termination signal
    // during the scan ends the program as it would any other.
    if (!options_.list && !plan_.makeOutputFolder())
        return kUsageError;
    plan_.prepare();
    if (options_.list)
        return plan_.list();
    const int sources = plan_.countSources([this](const Target& target) {
        ++tally_.upToDate;
        saving_.upToDate(target);
    });
    total_ = sources - tally_.upToDate;
    if (total_ == 0) {
        if (sources == 0)
            tally_.say(QStringLiteral("no FLAC files to convert"));
        return finish();
    }
    startConverting();
    if (endedWith_)
        return endedWith_;
    looping_ = true;
    return std::nullopt;
}

void BatchConversion::startConverting() {
    // From here on a termination signal ends the running tools and removes the files in
    // flight, as it does for the program; what was saved stays.
    lifetime_.endOnTerminationSignals();
    conversion_.emplace(convert::Toolbox{processes_, random_, clock_}, lifetime_, appFolder_,
                        tally_.progress(), tally_.progress());
    conversion_->addObserver(this);
    conversion_->setFilesInFlight(options_.jobs);
    // A file held back for the order of its folder waits in the run folder, and one
    // waiting for its save keeps its space there; a few per slot keep every slot busy
    // past a long track (or a slow output) without filling the temporary folder.
    trackOrder_ = TrackOrder(plan_.names().portable());
    conversion_->setMayBegin(
        [this] { return trackOrder_.held() + saving_.pending() < kHeldPerJob * options_.jobs; });
    conversion_->setMp3Choices(options_.mp3);
    // Each file is saved as it is told: the report need not list them all.
    conversion_->setKeepsFiles(false);
    startNextBatch();
}

void BatchConversion::startNextBatch() {
    batchStart_ += int(toConvert_.size());
    toConvert_ = plan_.nextBatch(kBatchFilesPerJob * options_.jobs);
    if (toConvert_.isEmpty()) {
        end();
        return;
    }
    QStringList paths;
    QStringList folders;
    for (const Target& target : std::as_const(toConvert_)) {
        paths << target.source;
        folders << plan_.names().key(target.savedBelow);
    }
    trackOrder_.startBatch(folders);
    const QString bitrate = options_.bitrate;
    conversion_->start(paths, [bitrate] { return bitrate; });
}

void BatchConversion::runFolderFailed(const convert::StepFailure& failure) {
    const QString where = failure.details.isEmpty()
                              ? QString()
                              : QStringLiteral(" (") + failure.details + QLatin1Char(')');
    tally_.say(QStringLiteral("no usable temporary folder: ") + failure.description + where);
}

void BatchConversion::fileStarted(int position, int count, const QString& source) {
    // Below a folder tree the path says which album a file comes from.
    const QString& below = toConvert_.at(position - 1).below;
    const QString shown = below.isEmpty() ? shell::fileNamePart(source)
                                          : below + QLatin1Char('/') + shell::fileNamePart(source);
    // Sources added since the count (by another run sharing the folders) raise it.
    total_ = std::max(total_, batchStart_ + count);
    tally_.progress().showFile(batchStart_ + position, total_, shown);
}

void BatchConversion::fileReported(int position, int, const convert::FileReport& report) {
    tally_.progress().fileFinished();
    QString converted;
    if (report.gaveNoResult()) {
        ++tally_.settled;
        tally_.complain(report.source, report.reason());
    } else if (report.converted) {
        converted = report.converted->path;
        if (!report.note.isEmpty())
            tally_.progress().fileNoted(report.source, report.note);
    }
    const FileStamp source{report.openedSource.size, report.openedSource.modified};
    trackOrder_.ended(position, [this, position, converted, source] {
        if (!converted.isEmpty())
            saving_.save(toConvert_.at(position - 1), converted, source);
    });
}

void BatchConversion::runFinished(const convert::RunReport&) {
    // One more pass of the event loop first: a termination signal that came during the
    // last save still counts.
    QTimer::singleShot(0, [this] {
        if (lifetime_.ending())
            end();
        else
            startNextBatch();
    });
}

void BatchConversion::end() {
    // The saves handed on end first: the tally and the manifest count them.
    if (saving_.pending() > 0 && !lifetime_.ending()) {
        // One more pass of the event loop first: a termination signal that came during
        // the last save still counts.
        saving_.whenIdle([this] { QTimer::singleShot(0, [this] { end(); }); });
        return;
    }
    if (looping_)
        QCoreApplication::exit(0);
    else
        endedWith_ = ended();
}

int BatchConversion::ended() {
    // No save is under way from here on, and none is left half made.
    saving_.halt();
    return lifetime_.ending() && !saving_.stopped() ? endedBySignal() : finish();
}

int BatchConversion::finish() {
    tally_.endProgress();
    const bool stopped = saving_.stopped();
    if (stopped) {
        // Nothing more is written to an output that takes no more: nothing is removed,
        // and the journal of what was saved stays beside the manifest for the next run.
    } else if (options_.deleteGone && tally_.passedOver > 0) {
        // A folder that could not be read this time must not lose its targets.
        tally_.say(QStringLiteral("nothing deleted, since some sources were skipped"));
    } else if (options_.deleteGone) {
        removed_ = plan_.mirror().removeGone(plan_.outputTree(), [this](const QString& target) {
            tally_.remark(QStringLiteral("removed ") + target +
                          QStringLiteral(" (its source is gone)"));
        });
    }
    try {
        if (!stopped)
            plan_.mirror().finish();
    } catch (const WaitInterrupted& interrupted) {
        return 128 + interrupted.signal;
    } catch (...) {
        tally_.warn(options_.outputFolder + QLatin1Char('/') + kManifestName,
                    shell::describeCurrentException());
    }
    QString more = options_.deleteGone ? QStringLiteral(", %1 removed").arg(removed_) : QString();
    if (stopped)
        more += QStringLiteral(", %1 not attempted").arg(std::max(0, total_ - tally_.settled));
    tally_.summary(options_.outputFolder, double(clockedRun_.elapsed()) / 1000.0, more);
    return tally_.exitStatus(stopped);
}

ConvertProgram::ConvertProgram(const QStringList& arguments, QString appFolder)
    : line_(std::make_unique<CommandLine>(parseCommandLine(arguments))),
      appFolder_(std::move(appFolder)) {}

ConvertProgram::~ConvertProgram() = default;

std::optional<int> ConvertProgram::start() {
    switch (line_->action) {
    case CommandLine::Action::Help:
        print(stdout, helpText());
        return kAllSaved;
    case CommandLine::Action::Version:
        print(stdout, versionText());
        return kAllSaved;
    case CommandLine::Action::UsageError:
        print(stderr, kProgramName + QStringLiteral(": ") + shell::visibleText(line_->error) +
                          QLatin1Char('\n') + QStringLiteral("Try '") + kProgramName +
                          QStringLiteral(" --help' for more information.\n"));
        return kUsageError;
    case CommandLine::Action::Convert:
        break;
    }
    conversion_ = std::make_unique<BatchConversion>(line_->options, appFolder_);
    return conversion_->start();
}

int ConvertProgram::ended() {
    return conversion_->ended();
}

} // namespace cli
