#pragma once
// One source file's conversion, from the open source to its report: the source is opened
// and checked, ffmpeg turns it into an MP3 file in the run folder, lame re-encodes that at
// the chosen bit rate in its place (or, when the choices ask to encode once, lame encodes
// what ffmpeg decodes, through a pipe), TagLib writes the tags and the cover, and the
// result is checked for audio and length. A
// step that fails ends the job with the failure in its report; nothing here shows
// anything, and the job's files never outlive it unless they are its result.

#include "convert/flac_metadata.h"
#include "convert/mp3_choices.h"
#include "convert/mp3_tags.h"
#include "convert/run_report.h"
#include "convert/source_file.h"
#include "convert/tool_runner.h"
#include "platform/platform.h"
#include "shell/app_context.h"
#include "shell/views.h"

#include <QString>
#include <functional>
#include <optional>

namespace convert {

// What the jobs of one run share.
struct JobSetting {
    platform::ProcessStarter& processes;
    platform::RandomSource& random;
    platform::Clock& clock;
    shell::Lifetime& lifetime;
    QString appFolder;                    // where ffmpeg and lame are
    QString runFolder;                    // where the job's files go
    std::function<QString()> bitrateText; // the current choice, read once per file
    shell::ProgressView* progress = nullptr;
    platform::ModalDialogs* modals = nullptr;
    Mp3Choices choices{}; // tags, variable bit rate, pictures
};

class FileConversion {
  public:
    // Told once when the job has ended (from inside start() for a source that gives no
    // tool anything to do). The job may be destroyed from the event loop after that,
    // never from inside the call.
    using Ended = std::function<void()>;

    FileConversion(const JobSetting& setting, QString source);
    // A job that has not ended ends its tool and removes its files.
    ~FileConversion();
    FileConversion(const FileConversion&) = delete;
    FileConversion& operator=(const FileConversion&) = delete;

    void start(Ended ended);
    const FileReport& report() const { return report_; }

  private:
    void openSource();
    CoverPicture coverPicture();
    // lame's arguments for the current choice (read once), from `input` into the file
    // `outputFor` names by the choice's text; nothing when the choice cannot be read.
    std::optional<QStringList> lameChoice(const QString& input,
                                          const std::function<QString(const QString&)>& outputFor);
    void startPipe();
    void pipedToolEnded(ToolOutcome outcome, bool decoder);
    FileReport::Result decoderFailure(const ToolOutcome& outcome) const;
    void writeTags();
    void addNote(const QString& note);
    void ffmpegEnded(const ToolOutcome& outcome);
    void lameEnded(const ToolOutcome& outcome);
    void checkResult();
    void end(FileReport::Result result);
    // Runs a step that can fail on its own; a failure becomes the report's failed step.
    template <class Work> bool step(Step which, Work&& work);
    void removeFiles();

    const JobSetting& setting_;
    ToolRunner runner_;
    ToolRunner encoder_;                           // lame, while ffmpeg pipes into it
    std::optional<ToolOutcome> decoded_, encoded_; // how the piped tools ended
    FileReport report_;
    std::optional<OpenedSource> opened_; // until ffmpeg has read it
    std::optional<double> declaredSeconds_;
    mode_t sourceMode_ = 0;
    FlacMetadata metadata_;
    CoverPicture cover_;
    bool sourceIsFlac_ = false;
    QString converted_;
    QString reencoded_; // lame's output, once its name is taken
    Ended ended_;
    bool over_ = false;
};

} // namespace convert
