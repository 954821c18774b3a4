#pragma once
// Starts an external program from its argument list and waits for it while the
// windows stay alive, counting the passes on a progress view.

#include "platform/platform.h"
#include "shell/app_context.h"
#include "shell/views.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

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
    int exitCode = 0;     // what runAndWait returned
    QByteArray errorTail; // the end of the tool's error output

    // Up to `count` last lines of the error output that hold something, without terminal
    // controls; a progress line redrawn in place ('\r') counts as a line of its own.
    QStringList lastErrorLines(int count) const;
};
using ToolEnded = std::function<void(const ToolOutcome&)>;

class ToolRunner {
  public:
    // `progress` may be null: nothing is counted then. Ending the program through
    // `lifetime` ends a running tool. `ended`, when given, hears how each run ended.
    ToolRunner(platform::ProcessStarter& processes, shell::Lifetime& lifetime,
               shell::ProgressView* progress = nullptr, ToolEnded ended = {});

    // Runs the program and returns its exit code once it has ended, or the start
    // error's number plus kObjectErrorBase when it cannot be started (the progress
    // view is then left alone). Each pass shows "Please wait.. <pass>"; the resting
    // caption comes back at the end. When the program ends early the running tool is
    // killed and its exit code (or 1) is returned at once.
    int runAndWait(const QString& program, const QStringList& arguments) const;

    shell::Lifetime& lifetime() const { return lifetime_; }

  private:
    void showCaption(const QString& caption) const;
    int finish(ToolOutcome outcome) const;

    platform::ProcessStarter& processes_;
    shell::Lifetime& lifetime_;
    shell::ProgressView* progress_;
    ToolEnded ended_;
};

} // namespace convert
