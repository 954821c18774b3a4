#pragma once
// What a conversion shows on a terminal: progress lines, files that gave no result and
// the messages the engine says, all on standard error.

#include "platform/platform.h"
#include "shell/views.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace cli {

// Standard error as lines. On a terminal a progress line is redrawn in place (cut to the
// terminal's width so that it never wraps); elsewhere every line stands on its own.
class ErrorStream {
  public:
    using Sink = std::function<void(const QByteArray& bytes)>;
    ErrorStream(Sink sink, bool terminal, int columns);
    static ErrorStream standardError();

    void showProgress(const QString& line);
    // A line that stays; a progress line on screen makes way for it.
    void printLine(const QString& line);
    // Clears the progress line from a terminal.
    void endProgress();

  private:
    Sink sink_;
    bool terminal_;
    int columns_;
    bool progressShown_ = false;
};

// The run's progress as lines ("[3/12] Track 3.flac") and a line for each file that
// gave no result or a word about its result. The value and caption of a progress bar
// and the busy pointer show nothing here.
class TerminalProgress : public shell::ProgressView, public shell::BusyPointer {
  public:
    TerminalProgress(ErrorStream& stream, bool quiet);
    void setValue(int) override {}
    void setCaption(const QString&) override {}
    void setBusy(bool) override {}
    void fileStarted(int position, int count, const QString& source);
    // The progress line of a file, shown as `shown` (its path below a tree, say).
    void showFile(int position, int count, const QString& shown);
    void fileFailed(const QString& source, const QString& reason);
    void fileNoted(const QString& source, const QString& note);
    int failures() const { return failures_; }

  private:
    ErrorStream& stream_;
    bool quiet_;
    int failures_ = 0;
};

// The engine's message boxes as lines: each text, then its details, is printed and
// counted. No question is ever answered "Yes".
class TerminalMessages : public platform::MessageBoxes {
  public:
    explicit TerminalMessages(ErrorStream& stream) : stream_(stream) {}
    platform::MsgAnswer show(const QString& text, const QString& title, platform::MsgIcon icon,
                             platform::MsgButtons buttons, const QString& details = {}) override;
    // A plain line with the failure alone; the window's report text has no place here.
    void showErrorReport(const QString& report, const QString& description,
                         const QString& details) override;
    int problems() const { return problems_; }

  private:
    ErrorStream& stream_;
    int problems_ = 0;
};

} // namespace cli
