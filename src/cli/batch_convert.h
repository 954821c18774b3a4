#pragma once
// ondavell-convert from its arguments to its exit status: the sources are planned,
// converted by the engine behind "Start Converting" a batch at a time, and each result is
// saved as it is handed over. The caller runs the event loop.

#include "cli/run_tally.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace cli {

class BatchConversion;
struct CommandLine;

class ConvertProgram {
  public:
    // `appFolder` holds ffmpeg and lame.
    ConvertProgram(const QStringList& arguments, QString appFolder);
    ~ConvertProgram();
    ConvertProgram(const ConvertProgram&) = delete;
    ConvertProgram& operator=(const ConvertProgram&) = delete;

    // Starts the program. Gives its exit status when it is over at once (help, a usage
    // error, --list, nothing to convert); otherwise the conversion goes on in the caller's
    // event loop, which it ends when it is over (as does a termination signal).
    std::optional<int> start();
    // The exit status, once the event loop that start() left work to has ended.
    int ended();

  private:
    std::unique_ptr<CommandLine> line_;
    QString appFolder_;
    std::unique_ptr<BatchConversion> conversion_;
};

} // namespace cli
