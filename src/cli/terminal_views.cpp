#include "cli/terminal_views.h"
#include "cli/command_line.h"
#include "shell/path_helpers.h"
#include "shell/visible_text.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace cli {

namespace {

constexpr int kUsualColumns = 80;
const QByteArray kClearLine = QByteArrayLiteral("\r\033[K");

int terminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return kUsualColumns;
}

} // namespace

ErrorStream::ErrorStream(Sink sink, bool terminal, int columns)
    : sink_(std::move(sink)), terminal_(terminal), columns_(columns) {}

ErrorStream ErrorStream::standardError() {
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    return ErrorStream(
        [](const QByteArray& bytes) {
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
            std::fflush(stderr);
        },
        terminal, terminal ? terminalColumns() : kUsualColumns);
}

// Names reach the terminal with their control characters made visible, so that none
// can move the cursor, retitle the window or forge a line.
void ErrorStream::showProgress(const QString& line) {
    const QString shown = shell::visibleText(line);
    if (!terminal_) {
        sink_(shown.toUtf8() + '\n');
        return;
    }
    // The last column stays free: some terminals wrap as soon as it is written.
    sink_(kClearLine + shown.left(std::max(1, columns_ - 1)).toUtf8());
    progressShown_ = true;
}

void ErrorStream::printLine(const QString& line) {
    endProgress();
    sink_(shell::visibleText(line).toUtf8() + '\n');
}

void ErrorStream::endProgress() {
    if (progressShown_)
        sink_(kClearLine);
    progressShown_ = false;
}

TerminalProgress::TerminalProgress(ErrorStream& stream, bool quiet)
    : stream_(stream), quiet_(quiet) {}

void TerminalProgress::fileStarted(int position, int count, const QString& source) {
    showFile(position, count, shell::fileNamePart(source));
}

void TerminalProgress::showFile(int position, int count, const QString& shown) {
    if (!quiet_)
        stream_.showProgress(QStringLiteral("[%1/%2] %3").arg(position).arg(count).arg(shown));
}

void TerminalProgress::fileFailed(const QString& source, const QString& reason) {
    ++failures_;
    stream_.printLine(kProgramName + QStringLiteral(": ") + source + QStringLiteral(": ") + reason);
}

void TerminalProgress::fileNoted(const QString& source, const QString& note) {
    stream_.printLine(kProgramName + QStringLiteral(": ") + source +
                      QStringLiteral(": kept, but it ") + note);
}

} // namespace cli
