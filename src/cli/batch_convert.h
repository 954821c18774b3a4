#pragma once
// ondavell-convert from its arguments to its exit status: the sources are gathered,
// converted by the engine behind "Start Converting" and saved as "Save Results" saves.

#include "cli/command_line.h"

#include <QString>
#include <QStringList>

namespace cli {

enum ExitStatus : int { kAllSaved = 0, kSomeFailed = 1, kUsageError = 2 };

// The whole program; `appFolder` holds ffmpeg and lame.
int runProgram(const QStringList& arguments, const QString& appFolder);

} // namespace cli
