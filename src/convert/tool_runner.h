#pragma once
// Starts an external program from one command line and waits for it while the
// windows stay alive, counting the passes on the main window's progress bar.

#include "platform/platform.h"
#include "shell/app_context.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace ui {
class ProgressBar;
}

namespace convert {

// Base the platform adds to a start error's number.
constexpr int kObjectErrorBase = -2147221504;
// The caption the progress bar shows at rest.
inline const QString kRestingCaption = QStringLiteral("Progress Bar");

// What the runner needs from the program: where to start tools, where to count,
// and the lifetime that ends a running tool when the program ends.
struct ToolRunner {
    platform::ProcessStarter& processes;
    ui::ProgressBar* progressBar;
    shell::Lifetime& lifetime;
};

// A path in double quotes for a command line. A quote inside the path becomes three
// quotes, so the path comes back whole from splitCommandLine whatever it holds.
QString quotePath(const QString& path);

// Program and arguments of a command line: spaces separate outside double quotes,
// three quotes stand for one literal quote.
QStringList splitCommandLine(const QString& commandLine);

// 0..6 as given; anything else, or nothing, means 6 (minimised without focus).
int normaliseWindowStyle(std::optional<int> style);

// Runs the command line and returns the program's exit code once it has ended, or
// the start error's number plus kObjectErrorBase when it cannot be started (the
// progress bar is then left alone). When the program ends early the running tool is
// killed and its exit code (or 1) is returned at once.
int runAndWait(const ToolRunner& runner, const QString& commandLine,
               std::optional<int> style = std::nullopt);

} // namespace convert
