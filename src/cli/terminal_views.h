#pragma once
// What a conversion shows on a terminal: progress lines and files that gave no result,
// all on standard error.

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
    bool terminal() const { return terminal_; }

  private:
    Sink sink_;
    bool terminal_;
    int columns_;
    bool progressShown_ = false;
};

// The run's progress as lines ("[3/12] Track 3.flac (0:12 elapsed, 0:30 left)"; on a
// terminal one line with a bar, redrawn) and a line for each file that gave no result
// or a word about its result. The time left is told once a file has finished. The
// value and caption of a progress bar and the busy pointer show nothing here.
class TerminalProgress : public shell::ProgressView, public shell::BusyPointer {
  public:
    // `elapsed` gives the milliseconds since the run began (by default since this
    // progress was made).
    TerminalProgress(ErrorStream& stream, bool quiet, std::function<qint64()> elapsed = {});
    void setValue(int) override {}
    void setCaption(const QString&) override {}
    void setBusy(bool) override {}
    void fileStarted(int position, int count, const QString& source);
    // The progress line of a file, shown as `shown` (its path below a tree, say).
    void showFile(int position, int count, const QString& shown);
    // A file has ended, with a result or without: the time left is known from then on.
    void fileFinished();
    void fileFailed(const QString& source, const QString& reason);
    void fileNoted(const QString& source, const QString& note);
    int failures() const { return failures_; }

  private:
    void draw();

    ErrorStream& stream_;
    bool quiet_;
    std::function<qint64()> elapsed_;
    int failures_ = 0;
    int finished_ = 0;
    int position_ = 0;
    int count_ = 0;
    QString shown_;
};

} // namespace cli
