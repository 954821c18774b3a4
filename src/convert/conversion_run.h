#pragma once
// "Start Converting": every listed FLAC file goes through ffmpeg into a run folder of
// its own inside the temporary folder, is re-encoded at the chosen bit rate, and the
// files that hold audio are handed over for the results. The run goes on beside the
// event loop: each step starts when the tool before it has ended.

#include "convert/reencoding.h"
#include "convert/run_report.h"
#include "convert/tool_runner.h"
#include "platform/platform.h"
#include "shell/app_context.h"
#include "shell/converted_file.h"
#include "shell/views.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace convert {

// Hears about a run file by file (a terminal shows it this way, the run log keeps it).
class RunObserver {
  public:
    virtual ~RunObserver() = default;
    // The run begins over these sources, in list order.
    virtual void runStarted(const QStringList& /*sources*/) {}
    // A file's turn has come; `position` counts from 1 up to `count`, the sources the
    // run was given.
    virtual void fileStarted(int /*position*/, int /*count*/, const QString& /*source*/) {}
    // What became of a begun file, told in source order whatever order files end in.
    virtual void fileReported(int /*position*/, int /*count*/, const FileReport& /*report*/) {}
    // The run is over. A run cut short by the program ending is not told.
    virtual void runFinished(const RunReport& /*report*/) {}
};

class ConversionRun {
  public:
    using Finished = std::function<void(const RunReport& report)>;

    ConversionRun(const platform::Platform& platform, shell::Lifetime& lifetime, QString appFolder,
                  shell::ProgressView& progress, shell::BusyPointer& pointer);
    ~ConversionRun();
    ConversionRun(const ConversionRun&) = delete;
    ConversionRun& operator=(const ConversionRun&) = delete;

    // Starts converting `sources` (paths, in list order) and returns at once; the
    // report comes through the finished callback, from the event loop. `rows`, when
    // given, tells which sources are still listed: a removed one is passed over when
    // its turn comes. The bitrate text is read once per file.
    //
    // Returns false when no run starts: no sources ("No files added." is said) or a run
    // already going (a second start changes nothing).
    //
    // The report's batch holds the kept files in source order; without any its folder
    // is gone already. When the program ends during the run, the running tools are
    // ended, the run's files removed and the report says it was cut short.
    bool start(QStringList sources, std::function<QString()> bitrateText,
               std::unique_ptr<shell::SourceRows> rows = nullptr);
    bool running() const { return bool(run_); }

    // Hears every finished run's report.
    void setFinished(Finished finished) { finished_ = std::move(finished); }
    // How many files may be converted at once, each by its own ffmpeg and then lame
    // (1, the window's way, by default). Takes effect from the next run on.
    void setFilesInFlight(int files) { filesInFlight_ = std::max(1, files); }
    // Whether the finished report lists every file (the default). An observer that takes
    // each file as it is told (a terminal run over a whole library) can do without, so
    // that memory stays the same however many files there are; the files then are its.
    void setKeepsFiles(bool keeps) { keepsFiles_ = keeps; }
    // `observer` (none by default) hears of every file from the next run on.
    void setObserver(RunObserver* observer) { observer_ = observer; }
    // `started` (none by default) hears the row of each file as its turn comes, counted
    // from 1 as the rows stand then, so that a list can bring it into view.
    void setFileStarted(std::function<void(int row)> started) { fileStarted_ = std::move(started); }

  private:
    struct Slot;
    struct ActiveRun;

    QString prepareRunFolder() const;
    void fillSlots();
    void beginFile(Slot& slot, int position);
    void ffmpegEnded(Slot& slot, const ToolOutcome& outcome);
    void lameEnded(Slot& slot, const ToolOutcome& outcome);
    void fileDone(Slot& slot, FileReport::Result result);
    void tellInOrder();
    void finish();
    void cutShort();
    void say(const QString& text) const;

    platform::Platform platform_;
    shell::Lifetime& lifetime_;
    QString appFolder_;
    shell::ProgressView& progress_;
    shell::BusyPointer& pointer_;
    int filesInFlight_ = 1;
    bool keepsFiles_ = true;
    RunObserver* observer_ = nullptr;
    std::function<void(int row)> fileStarted_;
    Finished finished_;
    std::unique_ptr<ActiveRun> run_;
    QObject context_; // queued steps go with the run
};

} // namespace convert
