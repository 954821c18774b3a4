#include "convert/conversion_run.h"
#include "convert/run_folder.h"
#include "shell/failure.h"
#include "shell/path_helpers.h"

#include <QScopedValueRollback>
#include <QTimer>
#include <map>

namespace convert {

namespace {

// The share of files begun, the current one included.
int progressValue(int position, int rowCount) {
    if (rowCount <= 0)
        return 100;
    return std::min(100, qRound(100.0 * position / rowCount));
}

// A folder of the run's own inside the temporary folder; without a safe temporary folder
// no file can convert, which is said once, not per file.
QString makeFolderForRun(std::optional<StepFailure>& failure) {
    QString problem;
    const QString temporaryFolder = shell::temporaryFolder(&problem);
    if (temporaryFolder.isEmpty()) {
        failure = StepFailure{Step::MakeRunFolder, QStringLiteral("Path not found"), problem};
        return {};
    }
    try {
        return makeRunFolder(temporaryFolder);
    } catch (...) {
        failure = StepFailure{Step::MakeRunFolder, shell::describeCurrentException(),
                              QStringLiteral("Temporary folder: ") + temporaryFolder};
        return {};
    }
}

} // namespace

struct ConversionRun::ActiveRun {
    QStringList sources;
    std::unique_ptr<shell::SourceRows> rows;
    std::optional<JobSetting> setting;                       // what every job shares
    std::map<int, std::unique_ptr<FileConversion>> inFlight; // by position
    QList<std::optional<FileReport>> reports;                // by position, when kept
    int begun = 0;                                           // positions whose turn has come
    bool finishing = false;
    RunReport report;
    std::optional<shell::ScopedCleanup> onProgramEnd;
    // The run's queued steps go with it; a pointer to it tells whether it is still there.
    QObject context;
    // Set on a finishing run once another has started: the rest of its end is not told.
    bool superseded = false;

    int count() const { return int(sources.size()); }
};

ConversionRun::ConversionRun(Toolbox tools, shell::Lifetime& lifetime, QString appFolder,
                             shell::ProgressView& progress, shell::BusyPointer& pointer,
                             platform::ModalDialogs* modals)
    : tools_(tools), lifetime_(lifetime), appFolder_(std::move(appFolder)), progress_(progress),
      pointer_(pointer), modals_(modals) {}

ConversionRun::~ConversionRun() = default;

bool ConversionRun::start(QStringList sources, std::function<QString()> bitrateText,
                          std::unique_ptr<shell::SourceRows> rows) {
    if (run_ || sources.isEmpty())
        return false;
    if (finishing_)
        finishing_->superseded = true;
    run_ = std::make_unique<ActiveRun>();
    run_->sources = std::move(sources);
    run_->rows = std::move(rows);
    if (keepsFiles_)
        run_->reports.resize(run_->count());
    const QString folder = makeFolderForRun(run_->report.runFolderFailure);
    run_->report.batch.runFolder = folder;
    run_->setting.emplace(JobSetting{tools_.processes, tools_.random, tools_.clock, lifetime_,
                                     appFolder_, folder, std::move(bitrateText), &progress_,
                                     modals_, choices_});
    // Until they are handed over, the run's files go with the program should it end
    // during the run.
    run_->onProgramEnd.emplace(lifetime_, [this] { cutShort(); });
    // Everything is told from the event loop, the run's beginning too.
    whenFree([this] {
        const auto& failure = run_->report.runFolderFailure;
        if (tellObservers([&](RunObserver& o) { o.runStarted(run_->sources); }) &&
            (!failure || tellObservers([&](RunObserver& o) { o.runFolderFailed(*failure); })))
            fillSlots();
    });
    return true;
}

void ConversionRun::whenFree(std::function<void()> then) {
    // Bound to the current run: a step whose run has gone never comes, nor one whose run
    // is no longer the current one.
    auto step = [this, run = watchRun(), then = std::move(then)] {
        if (stillRunning(run))
            then();
    };
    if (modals_)
        modals_->whenClosed(&run_->context, std::move(step));
    else
        QTimer::singleShot(0, &run_->context, std::move(step));
}

ConversionRun::RunWatch ConversionRun::watchRun() const {
    return &run_->context;
}

bool ConversionRun::stillRunning(const RunWatch& watched) const {
    // A run that lives and is the current one: the watched object cannot share its
    // address with a later run's while it lives.
    return watched && run_ && watched.data() == &run_->context;
}

template <class Tell> bool ConversionRun::tellObservers(Tell&& tell) {
    // An observer may hold the event loop (a window's message box), and the program may
    // end meanwhile: then nothing of the run is touched again.
    const RunWatch run = watchRun();
    for (RunObserver* observer : observers_) {
        tell(*observer);
        if (!stillRunning(run))
            return false;
    }
    return true;
}

void ConversionRun::fillSlots() {
    const RunWatch run = watchRun();
    const auto mayBegin = [this] { return run_->inFlight.empty() || !mayBegin_ || mayBegin_(); };
    while (stillRunning(run) && !lifetime_.ending() &&
           int(run_->inFlight.size()) < filesInFlight_ && run_->begun < run_->count() && mayBegin())
        beginFile(++run_->begun);
    if (!stillRunning(run) || lifetime_.ending())
        return;
    if (run_->inFlight.empty() && run_->begun == run_->count() && !run_->finishing) {
        run_->finishing = true;
        whenFree([this] { finish(); });
    }
}

void ConversionRun::beginFile(int position) {
    const QString& source = run_->sources.at(position - 1);
    const int rowNow = run_->rows ? run_->rows->rowNow(position) : position;
    if (rowNow == 0) {
        fileEnded(position, FileReport{source, FileReport::Result::Removed, {}, {}, {}, {}, {}});
        return;
    }
    if (run_->report.runFolderFailure) {
        fileEnded(position,
                  FileReport{source, FileReport::Result::NoRunFolder, {}, {}, {}, {}, {}});
        return;
    }
    pointer_.setBusy(true);
    progress_.setValue(progressValue(position, run_->rows ? run_->rows->count() : run_->count()));
    if (!tellObservers([&](RunObserver& o) { o.fileStarted(position, run_->count(), source); }))
        return;
    if (fileStarted_)
        fileStarted_(rowNow);
    auto& job = run_->inFlight[position];
    job = std::make_unique<FileConversion>(*run_->setting, source);
    // The end is taken up from the event loop, where the job may go.
    job->start([this, position, run = watchRun()] {
        QTimer::singleShot(0, run, [this, position, run] {
            if (stillRunning(run))
                jobEnded(position);
        });
    });
}

void ConversionRun::jobEnded(int position) {
    const auto ended = run_->inFlight.find(position);
    FileReport report = ended->second->report();
    run_->inFlight.erase(ended);
    const RunWatch run = watchRun();
    fileEnded(position, std::move(report));
    if (stillRunning(run))
        whenFree([this] { fillSlots(); });
}

void ConversionRun::fileEnded(int position, FileReport report) {
    if (report.result != FileReport::Result::Removed &&
        !tellObservers([&](RunObserver& o) { o.fileReported(position, run_->count(), report); }))
        return;
    // Told once, the file's report is gone from the run's hands unless it is kept.
    if (keepsFiles_)
        run_->reports[position - 1] = std::move(report);
}

void ConversionRun::finish() {
    const std::unique_ptr<ActiveRun> run = std::move(run_);
    run->onProgramEnd.reset();
    // An observer may start the next run: the rest is then not told of this one.
    const QScopedValueRollback<ActiveRun*> finishing(finishing_, run.get());
    RunReport& report = run->report;
    for (std::optional<FileReport>& file : run->reports) {
        if (file && file->converted)
            report.batch.files << *file->converted;
        if (file)
            report.files << std::move(*file);
    }
    // The kept files, and their folder, belong to the results from here on; a run that
    // kept nothing leaves nothing behind.
    if (report.batch.files.isEmpty()) {
        removeRunFolder(report.batch.runFolder);
        report.batch.runFolder.clear();
    }
    pointer_.setBusy(false);
    progress_.setValue(0);
    for (RunObserver* observer : observers_)
        if (!run->superseded)
            observer->runFinished(report);
    if (finished_ && !run->superseded)
        finished_(report);
}

void ConversionRun::cutShort() {
    // The program ends: the jobs end their tools and remove their files, and nothing of
    // the run stays.
    const std::unique_ptr<ActiveRun> run = std::move(run_);
    if (finishing_)
        finishing_->superseded = true;
    run->onProgramEnd.reset();
    run->inFlight.clear();
    removeRunFolder(run->report.batch.runFolder);
    RunReport report;
    report.cutShort = true;
    if (finished_)
        finished_(report);
}

} // namespace convert
