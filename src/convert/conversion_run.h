#pragma once
// "Start Converting": every listed FLAC file goes through ffmpeg into a run folder of
// its own inside the temporary folder, is re-encoded at the chosen bit rate, and the
// files that hold audio are handed over for the results.

#include "convert/tool_runner.h"
#include "platform/platform.h"
#include "shell/app_context.h"
#include "shell/converted_file.h"
#include "shell/views.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QAbstractItemModel;

namespace convert {

struct Reencoding;

// Hears about a run file by file (a terminal shows it this way, the run log keeps it).
class RunObserver {
  public:
    virtual ~RunObserver() = default;
    // The run begins over these sources, in list order.
    virtual void runStarted(const QStringList& /*sources*/) {}
    // `position` counts from 1 up to `count`, the rows the run found at its start.
    virtual void fileStarted(int position, int count, const QString& source) = 0;
    // A tool run for the current file has ended (or could not start).
    virtual void toolEnded(const ToolOutcome& /*outcome*/) {}
    // The file gave no result; `reason` says why in a few words.
    virtual void fileFailed(const QString& source, const QString& reason) = 0;
    // The file gave a result worth a word, such as one much shorter than its source.
    virtual void fileNoted(const QString& /*source*/, const QString& /*note*/) {}
    // The run is over with `kept` files for the results. A run cut short by the program
    // ending is not told.
    virtual void runEnded(int /*kept*/) {}
};

class ConversionRun {
  public:
    ConversionRun(const platform::Platform& platform, shell::Lifetime& lifetime, QString appFolder,
                  shell::ProgressView& progress, shell::BusyPointer& pointer);

    // Converts the sources (the text of each row's first column is a path) in order.
    // The rows are taken as they are when the run starts; a row removed meanwhile is
    // passed over when its turn comes. The bitrate text is read once per file.
    //
    // Gives the batch of kept files, in source order: its files are empty when nothing
    // converted (its folder is then gone already). Gives nothing when there was no run
    // to show: no rows ("No files added." is said), a run already going (a second start
    // changes nothing), or the program ending (the run's files are gone).
    std::optional<shell::ConvertedBatch> run(const QAbstractItemModel& sources,
                                             std::function<QString()> bitrateText);

    bool running() const { return running_; }

    // `observer` (none by default) hears of every file from the next run on.
    void setObserver(RunObserver* observer) { observer_ = observer; }
    // `started` (none by default) hears the row of each file as its turn comes, counted
    // from 1 as the rows stand then (rows removed meanwhile included), so that a list
    // can bring it into view.
    void setFileStarted(std::function<void(int row)> started) { fileStarted_ = std::move(started); }

  private:
    QString prepareRunFolder() const;
    void convertAll(const QAbstractItemModel& sources, const Reencoding& reencoding,
                    shell::ConvertedBatch& batch);
    std::optional<shell::ConvertedFile> convertOne(const QString& source, const QString& runFolder,
                                                   const Reencoding& reencoding);
    shell::ConvertedBatch handOver(shell::ConvertedBatch& batch);
    void say(const QString& text) const;
    QString failureReason(const QString& source) const;

    platform::Platform platform_;
    shell::Lifetime& lifetime_;
    QString appFolder_;
    shell::ProgressView& progress_;
    shell::BusyPointer& pointer_;
    bool running_ = false;
    RunObserver* observer_ = nullptr;
    std::function<void(int row)> fileStarted_;
    // The last tool run for the current file, which tells why it gave no result.
    std::optional<ToolOutcome> lastTool_;
};

} // namespace convert
