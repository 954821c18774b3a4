#pragma once
// "Start Converting": every listed FLAC file goes through ffmpeg into a run folder of
// its own inside the temporary folder, is re-encoded at the chosen bit rate, and the
// files that hold audio are handed over for the results. The run goes on beside the
// event loop: each step starts when the tool before it has ended.

#include "convert/file_conversion.h"
#include "convert/run_report.h"
#include "platform/platform.h"
#include "shell/app_context.h"
#include "shell/converted_file.h"
#include "shell/views.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace convert {

// What a run needs from the system: tools to start, and the draws and the clock that name
// its files.
struct Toolbox {
    Toolbox(platform::ProcessStarter& starter, platform::RandomSource& draws, platform::Clock& time)
        : processes(starter), random(draws), clock(time) {}
    Toolbox(const platform::Platform& platform) // NOLINT: a platform has all of them
        : Toolbox(platform.processes, platform.random, platform.clock) {}
    platform::ProcessStarter& processes;
    platform::RandomSource& random;
    platform::Clock& clock;
};

// Hears about a run file by file (a window shows a failed step's report, a terminal shows
// lines, the run log keeps it).
class RunObserver {
  public:
    virtual ~RunObserver() = default;
    // The run begins over these sources, in list order.
    virtual void runStarted(const QStringList& /*sources*/) {}
    // The run has no folder for its files: no file will convert. Told once, before the
    // files are told.
    virtual void runFolderFailed(const StepFailure& /*failure*/) {}
    // A file's turn has come; `position` counts from 1 up to `count`, the sources the
    // run was given.
    virtual void fileStarted(int /*position*/, int /*count*/, const QString& /*source*/) {}
    // What became of a begun file, told as it ends (several in flight may end in any
    // order).
    virtual void fileReported(int /*position*/, int /*count*/, const FileReport& /*report*/) {}
    // The run is over. A run cut short by the program ending is not told.
    virtual void runFinished(const RunReport& /*report*/) {}
};

// "Start Converting" as a schedule of jobs: one FileConversion per source, as many at
// once as may be in flight, each begun when a slot is free. While a modal dialog of the
// program is open (when `modals` is given), no next step starts and the run does not
// finish; a tool already running may end meanwhile.
class ConversionRun {
  public:
    using Finished = std::function<void(const RunReport& report)>;

    ConversionRun(Toolbox tools, shell::Lifetime& lifetime, QString appFolder,
                  shell::ProgressView& progress, shell::BusyPointer& pointer,
                  platform::ModalDialogs* modals = nullptr);
    ~ConversionRun();
    ConversionRun(const ConversionRun&) = delete;
    ConversionRun& operator=(const ConversionRun&) = delete;

    // Starts converting `sources` (paths, in list order) and returns at once; the
    // report comes through the finished callback, from the event loop. `rows`, when
    // given, tells which sources are still listed: a removed one is passed over when
    // its turn comes. The bitrate text is read once per file.
    //
    // Returns false when no run starts: no sources, or a run already going (a second
    // start changes nothing).
    //
    // The report's batch holds the kept files in source order; without any its folder
    // is gone already. When the program ends during the run, the running tools are
    // ended, the run's files removed and the report says it was cut short.
    bool start(QStringList sources, std::function<QString()> bitrateText,
               std::unique_ptr<shell::SourceRows> rows = nullptr);
    bool running() const { return bool(run_); }

    // Hears every finished run's report.
    void setFinished(Finished finished) { finished_ = std::move(finished); }
    // How many files may be converted at once, each by its own job (1, the window's
    // way, by default). Takes effect from the next run on.
    void setFilesInFlight(int files) { filesInFlight_ = std::max(1, files); }
    // How the files are made beyond the bit rate (the defaults: ID3v2.3 and ID3v1 tags,
    // constant bit rate, the source's own picture). Takes effect from the next run on.
    void setMp3Choices(const Mp3Choices& choices) { choices_ = choices; }
    // Whether the finished report lists every file (the default). An observer that takes
    // each file as it is told (a terminal run over a whole library) can do without, so
    // that memory stays the same however many files there are; the files then are its.
    void setKeepsFiles(bool keeps) { keepsFiles_ = keeps; }
    // Asked before each next file begins while others are in flight (yes when unset):
    // while it says no, free slots wait for the next file to end. An observer that holds
    // finished files back uses it to bound how many it holds.
    void setMayBegin(std::function<bool()> mayBegin) { mayBegin_ = std::move(mayBegin); }
    // `observer` hears of every file from the next run on, after those added before it.
    void addObserver(RunObserver* observer) { observers_.push_back(observer); }
    // `started` (none by default) hears the row of each file as its turn comes, counted
    // from 1 as the rows stand then, so that a list can bring it into view.
    void setFileStarted(std::function<void(int row)> started) { fileStarted_ = std::move(started); }

  private:
    struct ActiveRun;

    // Watches the current run: it is still running while it lives and is the current one.
    using RunWatch = QPointer<QObject>;
    RunWatch watchRun() const;
    bool stillRunning(const RunWatch& watched) const;
    // Runs `then` from the event loop (once no modal dialog is open) unless the current
    // run has gone by then.
    void whenFree(std::function<void()> then);
    void fillSlots();
    void beginFile(int position);
    void jobEnded(int position);
    void fileEnded(int position, FileReport report);
    template <class Tell> bool tellObservers(Tell&& tell);
    void finish();
    void cutShort();

    Toolbox tools_;
    shell::Lifetime& lifetime_;
    QString appFolder_;
    shell::ProgressView& progress_;
    shell::BusyPointer& pointer_;
    platform::ModalDialogs* modals_;
    int filesInFlight_ = 1;
    Mp3Choices choices_;
    bool keepsFiles_ = true;
    std::vector<RunObserver*> observers_;
    std::function<void(int row)> fileStarted_;
    std::function<bool()> mayBegin_;
    Finished finished_;
    std::unique_ptr<ActiveRun> run_;
    // The run a finish is telling of, while it tells: a run started meanwhile supersedes it.
    ActiveRun* finishing_ = nullptr;
};

} // namespace convert
