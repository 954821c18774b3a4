#include "convert/conversion_run.h"
#include "convert/conversion_steps.h"
#include "convert/length_check.h"
#include "convert/run_folder.h"
#include "convert/source_file.h"
#include "shell/error_report.h"
#include "shell/path_helpers.h"

#include <QFileInfo>
#include <QTimer>

namespace convert {

namespace {

const QString kLocation = QStringLiteral("Form1.PushButton2_Click");

// The steps of the run that can fail, by the line the error report names.
namespace step {
constexpr int kRunFolder = 132; // the run's own folder
constexpr int kDrawName = 132;  // a free name for the converted file
} // namespace step

// The share of files begun, the current one included.
int progressValue(int position, int rowCount) {
    if (rowCount <= 0)
        return 100;
    return std::min(100, qRound(100.0 * position / rowCount));
}

} // namespace

// One file in hand: its tools run one after the other on the slot's runner.
struct ConversionRun::Slot {
    explicit Slot(ConversionRun& run)
        : runner(run.platform_.processes, run.lifetime_, &run.progress_) {}
    ToolRunner runner;
    bool busy = false;
    int position = 0;
    QString converted;
    // The source as ffmpeg reads it, open from its check until ffmpeg has ended.
    std::optional<OpenedSource> opened;
    std::optional<double> declaredSeconds;
    std::optional<LameRun> lame;
    FileReport report;
};

struct ConversionRun::ActiveRun {
    QStringList sources;
    std::function<QString()> bitrateText;
    std::unique_ptr<shell::SourceRows> rows;
    std::vector<std::unique_ptr<Slot>> inFlight;
    QList<std::optional<FileReport>> reports; // by position, filled as files end
    int begun = 0;                            // positions whose turn has come
    int told = 0;                             // positions told to the observer, in order
    bool filling = false;
    bool finishing = false;
    RunReport report;
    std::optional<shell::ScopedCleanup> onProgramEnd;

    int count() const { return int(sources.size()); }
    bool anyBusy() const {
        return std::any_of(inFlight.begin(), inFlight.end(),
                           [](const auto& slot) { return slot->busy; });
    }
};

ConversionRun::ConversionRun(const platform::Platform& platform, shell::Lifetime& lifetime,
                             QString appFolder, shell::ProgressView& progress,
                             shell::BusyPointer& pointer)
    : platform_(platform), lifetime_(lifetime), appFolder_(std::move(appFolder)),
      progress_(progress), pointer_(pointer) {}

ConversionRun::~ConversionRun() = default;

bool ConversionRun::start(QStringList sources, std::function<QString()> bitrateText,
                          std::unique_ptr<shell::SourceRows> rows) {
    if (run_)
        return false;
    if (sources.isEmpty()) {
        say(QStringLiteral("No files added."));
        return false;
    }
    run_ = std::make_unique<ActiveRun>();
    run_->sources = std::move(sources);
    run_->bitrateText = std::move(bitrateText);
    run_->rows = std::move(rows);
    run_->reports.resize(run_->count());
    if (observer_)
        observer_->runStarted(run_->sources);
    run_->report.batch.runFolder = prepareRunFolder();
    // Until they are handed over, the run's files go with the program should it end
    // during the run.
    run_->onProgramEnd.emplace(lifetime_, [this] { cutShort(); });
    for (int made = 0; made < filesInFlight_; ++made)
        run_->inFlight.push_back(std::make_unique<Slot>(*this));
    // The first file begins from the event loop, as every later one does.
    QTimer::singleShot(0, &context_, [this] { fillSlots(); });
    return true;
}

QString ConversionRun::prepareRunFolder() const {
    // Without a safe temporary folder no file can convert: that is said once, not per
    // file. Every file of the run lives in a folder of its own inside it.
    QString problem;
    const QString temporaryFolder = shell::temporaryFolder(&problem);
    if (temporaryFolder.isEmpty()) {
        shell::reportError(platform_.messages, kLocation, step::kRunFolder,
                           QStringLiteral("Path not found"), problem);
        return {};
    }
    shell::Trap trap(platform_.messages, kLocation);
    return trap.at(step::kRunFolder, QStringLiteral("Temporary folder: ") + temporaryFolder,
                   [&] { return makeRunFolder(temporaryFolder); });
}

void ConversionRun::fillSlots() {
    if (!run_ || run_->filling)
        return;
    // No folder, no file: the run ends without beginning any.
    if (run_->report.batch.runFolder.isEmpty())
        run_->begun = run_->count();
    run_->filling = true;
    // No more files are begun than may be in flight: a file that has ended before one
    // begun earlier waits, with its converted file, until that one is told.
    const auto roomForAnother = [this] {
        tellInOrder();
        return run_->begun - run_->told < filesInFlight_;
    };
    for (auto& slot : run_->inFlight) {
        // A file that ends at once (not there, not a regular file) frees its slot again.
        while (run_ && !slot->busy && run_->begun < run_->count() && !lifetime_.ending() &&
               roomForAnother())
            beginFile(*slot, ++run_->begun);
        if (!run_)
            return;
    }
    run_->filling = false;
    tellInOrder();
    // Finished from the event loop: the runner that told of the last tool's end is
    // still on the stack here.
    if (!run_->anyBusy() && run_->begun == run_->count() && !run_->finishing) {
        run_->finishing = true;
        QTimer::singleShot(0, &context_, [this] {
            if (run_)
                finish();
        });
    }
}

void ConversionRun::beginFile(Slot& slot, int position) {
    const QString& source = run_->sources.at(position - 1);
    slot.position = position;
    slot.report = FileReport{source, FileReport::Result::Removed, std::nullopt, {}, {}};
    const int rowNow = run_->rows ? run_->rows->rowNow(position) : position;
    if (rowNow == 0) {
        run_->reports[position - 1] = slot.report;
        return;
    }
    slot.busy = true;
    pointer_.setBusy(true);
    progress_.setValue(progressValue(position, run_->rows ? run_->rows->count() : run_->count()));
    if (observer_)
        observer_->fileStarted(position, run_->count(), source);
    if (fileStarted_)
        fileStarted_(rowNow);
    // A source that is not a regular file now (a FIFO, a device, a folder, gone) would
    // block ffmpeg or give nothing: no tool starts for it. The run opens it itself and
    // ffmpeg reads that open file, so a name swapped after the check changes nothing.
    if (std::optional<OpenedSource> opened = OpenedSource::open(source))
        slot.opened.emplace(std::move(*opened));
    if (!slot.opened) {
        fileDone(slot, QFileInfo::exists(source) ? FileReport::Result::NotRegularFile
                                                 : FileReport::Result::NoSuchFile);
        return;
    }
    slot.declaredSeconds = slot.opened->declaredSeconds();
    shell::Trap trap(platform_.messages, kLocation);
    slot.converted = trap.at(step::kDrawName, [&] {
        return drawConvertedFilePath(platform_.random, platform_.clock,
                                     run_->report.batch.runFolder);
    });
    if (slot.converted.isEmpty()) {
        fileDone(slot, FileReport::Result::NoName);
        return;
    }
    slot.runner.start(appFolder_ + QStringLiteral("/ffmpeg"),
                      ffmpegArguments(slot.opened->pathForTool(), slot.converted),
                      [this, &slot](const ToolOutcome& outcome) { ffmpegEnded(slot, outcome); });
}

void ConversionRun::ffmpegEnded(Slot& slot, const ToolOutcome& outcome) {
    if (!run_ || lifetime_.ending())
        return;
    slot.report.tools << outcome;
    slot.opened.reset(); // lame has no need of it
    // What a failed ffmpeg leaves (an empty or tag-only file) is no result.
    if (!outcome.succeeded())
        shell::deleteFileQuietly(slot.converted);
    slot.lame = prepareReencoding(slot.converted, run_->bitrateText(), platform_.messages);
    if (!slot.lame) {
        fileDone(slot, FileReport::Result::NoAudio);
        return;
    }
    slot.runner.start(appFolder_ + QStringLiteral("/lame"), slot.lame->arguments,
                      [this, &slot](const ToolOutcome& ended) { lameEnded(slot, ended); });
}

void ConversionRun::lameEnded(Slot& slot, const ToolOutcome& outcome) {
    if (!run_ || lifetime_.ending())
        return;
    slot.report.tools << outcome;
    finishReencoding(slot.converted, *slot.lame, outcome, false, platform_.messages);
    fileDone(slot, FileReport::Result::NoAudio);
}

void ConversionRun::fileDone(Slot& slot, FileReport::Result failure) {
    FileReport& report = slot.report;
    if (!slot.converted.isEmpty() && isConvertedFile(slot.converted)) {
        report.result = FileReport::Result::Converted;
        report.converted =
            shell::ConvertedFile{displayName(report.source), slot.converted, report.source};
        report.note = shortResultNote(slot.declaredSeconds, slot.converted).value_or(QString());
    } else {
        if (!slot.converted.isEmpty())
            shell::deleteFileQuietly(slot.converted);
        const bool toolFailed = !report.tools.isEmpty() && !report.tools.last().succeeded();
        report.result = toolFailed ? FileReport::Result::ToolFailed : failure;
    }
    run_->reports[slot.position - 1] = report;
    slot.busy = false;
    slot.converted.clear();
    slot.opened.reset();
    slot.declaredSeconds.reset();
    slot.lame.reset();
    fillSlots();
}

void ConversionRun::tellInOrder() {
    // Files may end out of order when several are in flight; they are told, and their
    // results kept, in source order.
    while (run_->told < run_->count() && run_->reports.at(run_->told)) {
        // Told once, the file's report is gone from the run's hands unless it is kept.
        const FileReport report = *std::exchange(run_->reports[run_->told], std::nullopt);
        ++run_->told;
        if (keepsFiles_) {
            run_->report.files << report;
            if (report.converted)
                run_->report.batch.files << *report.converted;
        }
        if (observer_ && report.result != FileReport::Result::Removed)
            observer_->fileReported(run_->told, run_->count(), report);
    }
}

void ConversionRun::finish() {
    // Sources never begun (no run folder) are passed over.
    for (int position = run_->told + 1; keepsFiles_ && position <= run_->count(); ++position)
        run_->report.files << FileReport{
            run_->sources.at(position - 1), FileReport::Result::Removed, std::nullopt, {}, {}};
    const std::unique_ptr<ActiveRun> run = std::move(run_);
    run->onProgramEnd.reset();
    RunReport& report = run->report;
    // The kept files, and their folder, belong to the results from here on; a run that
    // kept nothing leaves nothing behind.
    if (report.batch.files.isEmpty()) {
        removeRunFolder(report.batch.runFolder);
        report.batch.runFolder.clear();
    }
    pointer_.setBusy(false);
    progress_.setValue(0);
    if (observer_)
        observer_->runFinished(report);
    if (finished_)
        finished_(report);
}

void ConversionRun::cutShort() {
    // The program ends: the tools are ended (as they were already, by their runners),
    // and nothing of the run stays.
    const std::unique_ptr<ActiveRun> run = std::move(run_);
    run->onProgramEnd.reset();
    run->inFlight.clear();
    removeRunFolder(run->report.batch.runFolder);
    RunReport report;
    report.cutShort = true;
    if (finished_)
        finished_(report);
}

void ConversionRun::say(const QString& text) const {
    platform_.messages.show(text, QStringLiteral("Ondavell"), platform::MsgIcon::None,
                            platform::MsgButtons::Ok);
}

} // namespace convert
