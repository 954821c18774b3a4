#pragma once
// What a conversion run did, as values: for each source the converted file or the
// reason it gave none. The windows turn it into their messages, the terminal converter
// into its lines and exit status, and the run log into its account.

#include "convert/tool_runner.h"
#include "shell/converted_file.h"

#include <QList>
#include <QString>
#include <optional>

namespace convert {

// The steps of a run that fail on their own (a tool's failure is told by its outcome).
enum class Step {
    MakeRunFolder,     // the run's own folder inside the temporary folder
    DrawName,          // a free name for the converted file
    ReadBitrate,       // lame's bit rate, and so its output name, from the choice
    ReserveLameOutput, // lame's output name, taken before lame starts
    ReplaceConverted,  // lame's output moved over the converted file
};

// What the step was doing, in a few plain words: "reading the bitrate".
QString stepDoing(Step step);

// A step that failed: which, the failure's description, and what the step worked on
// (behind an error report's details button).
struct StepFailure {
    Step step = Step::DrawName;
    QString description; // "Overflow"
    QString details;

    QString doing() const { return stepDoing(step); }
};

// A file that gave no result, and why.
struct FileFailure {
    QString source;
    QString reason;
};

struct FileReport {
    enum class Result {
        Converted,
        Removed,        // the row was removed before its turn: passed over
        NoSuchFile,     // nothing at the path when its turn came
        NotRegularFile, // a FIFO, a device, a folder: no tool started for it
        OthersLink,     // a link of another user's, which is not followed
        NoRunFolder,    // the run had no folder for its files: no tool started
        StepFailed,     // a step failed on its own: failedStep says which
        ToolFailed,     // a tool could not start, exited with a code or was ended by a signal
        NotFlac,        // ffmpeg failed on a source that holds no FLAC stream
        NoAudio,        // the tools succeeded but left no MPEG audio
    };

    QString source;
    Result result = Result::Removed;
    std::optional<shell::ConvertedFile> converted; // with Result::Converted
    QList<ToolOutcome> tools;                      // every tool run for the file, in order
    std::optional<StepFailure> failedStep;         // with Result::StepFailed
    // A word about a kept result, such as one much shorter than its source declares
    // ("plays 0.42 s of the 5.00 s its source declares"); empty when there is none.
    QString note;
    // The source's size and modification time (nanoseconds) as the job opened it, so
    // that a later run can tell whether the file it reads now is the one converted.
    struct Stamp {
        qint64 size = -1;
        qint64 modified = 0;
    } openedSource;

    bool gaveNoResult() const { return result != Result::Converted && result != Result::Removed; }
    // Why the file gave no result, in a few words: "no such file", "ffmpeg exited with
    // code 1: <its last line>", "lame was ended by signal 11 (Segmentation fault)",
    // "reading the bitrate: Overflow".
    QString reason() const;
};

struct RunReport {
    QList<FileReport> files;     // one per source, in list order
    shell::ConvertedBatch batch; // the kept files, in source order; no folder when none
    bool cutShort = false;       // the program ended during the run: nothing was kept
    // Why the run had no folder for its files, when it had none.
    std::optional<StepFailure> runFolderFailure;

    // The files that gave no result, in list order (removed rows are no failures).
    QList<FileFailure> failures() const;
};

// Each file without a result with its reason, one a line, and where the run's log is
// (when `logPath` is given): what "Failed to convert file(s)." offers as its details.
QString failureDetails(const QList<FileFailure>& failures, const QString& logPath);

} // namespace convert
