#pragma once
// Starts an external program from its argument list and tells when it has ended, while
// the event loop goes on; a progress view counts the passes of a 100 ms timer meanwhile.

#include "platform/platform.h"
#include "shell/app_context.h"
#include "shell/views.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace convert {

// Base the platform adds to a start error's number.
constexpr int kObjectErrorBase = -2147221504;
// The caption a progress view shows at rest.
inline const QString kRestingCaption = QStringLiteral("Progress Bar");

// How one run of a tool ended, for those who tell why a file gave no result.
struct ToolOutcome {
    QString program;
    QStringList arguments;
    bool started = false;
    // The program's exit code; for one that could not start, the start error's number
    // plus kObjectErrorBase.
    int exitCode = 0;
    int endingSignal = 0; // the signal that ended the program, 0 when it exited
    QByteArray errorTail; // the end of the tool's error output

    // Started, exited and said 0.
    bool succeeded() const { return started && endingSignal == 0 && exitCode == 0; }
    // "ffmpeg exited with code 1", "ffmpeg was ended by signal 11 (Segmentation fault)",
    // "ffmpeg could not be started"; "" for a tool that succeeded.
    QString failure() const;
    // Up to `count` last lines of the error output that hold something, without terminal
    // controls; a progress line redrawn in place ('\r') counts as a line of its own.
    QStringList lastErrorLines(int count) const;
};
using ToolEnded = std::function<void(const ToolOutcome&)>;

// "11 (Segmentation fault)"
QString describeSignal(int signalNumber);

// Runs one tool at a time.
class ToolRunner {
  public:
    // `progress` may be null: nothing is counted then. Ending the program through
    // `lifetime` ends a running tool, whose end is then told as usual. While one of
    // `modals` (when given) is open the count stands still and a tool's end waits to be
    // told until it has closed, as a wait loop stuck under a dialog would.
    explicit ToolRunner(platform::ProcessStarter& processes, shell::Lifetime& lifetime,
                        shell::ProgressView* progress = nullptr,
                        platform::ModalDialogs* modals = nullptr);
    ~ToolRunner();
    ToolRunner(const ToolRunner&) = delete;
    ToolRunner& operator=(const ToolRunner&) = delete;

    // Starts the program; `ended` hears how it ended, always from the event loop, never
    // from inside this call. While it runs the view shows "Please wait.. <pass>", one
    // pass every 100 ms from 1, and the resting caption once it has ended. A program
    // that cannot be started leaves the view alone. `handedDescriptor` (when not -1) is
    // the open file the tool alone inherits.
    void start(const QString& program, const QStringList& arguments, ToolEnded ended,
               int handedDescriptor = -1);
    // As start(), for a program that `started` tells of (started elsewhere, such as one of
    // two piped tools).
    void watch(const QString& program, const QStringList& arguments, platform::StartResult started,
               ToolEnded ended);
    bool running() const { return bool(tool_) || deliveryPending_; }
    // Ends the running tool at once; `ended` is not told.
    void stop();

    shell::Lifetime& lifetime() const { return lifetime_; }

  private:
    void showCaption(const QString& caption) const;
    void toolEnded();
    void deliver(ToolOutcome outcome);

    platform::ProcessStarter& processes_;
    shell::Lifetime& lifetime_;
    shell::ProgressView* progress_;
    platform::ModalDialogs* modals_;
    QObject context_; // queued deliveries and the pass timer go with the runner
    QTimer passTimer_;
    int passes_ = 0;
    std::unique_ptr<platform::ToolProcess> tool_;
    std::optional<shell::ScopedCleanup> endWithProgram_;
    ToolOutcome outcome_;
    ToolEnded ended_;
    bool deliveryPending_ = false;
    int generation_ = 0; // which start a delivery belongs to
};

} // namespace convert
