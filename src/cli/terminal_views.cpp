/*
 * Writes progress and per-file lines to standard error. ErrorStream either redraws one line in
 * place on a terminal or writes each line whole elsewhere. TerminalProgress keeps the current
 * file's position, count and shown name along with the finished count, and each start, or each
 * finish on a terminal, redraws from them. Failures and notes go through printLine, which first
 * clears any progress line so that the lasting line starts at the left edge.
 */
#include "cli/terminal_views.h"
#include "cli/command_line.h"
#include "shell/path_helpers.h"
#include "shell/visible_text.h"

#include <QElapsedTimer>
#include <cstdio>
#include <memory>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace cli {

namespace {

constexpr int kUsualColumns = 80;
constexpr int kBarWidth = 20;
const QByteArray kClearLine = QByteArrayLiteral("\r\033[K");

// Asks the terminal behind standard error for its width; if the call fails or reports 0 columns,
// 80 is assumed.
int terminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return kUsualColumns;
}

// "0:07", "12:30", "1:02:03".
QString clockTime(qint64 milliseconds) {
    const qint64 seconds = milliseconds / 1000;
    const QString minutesAndSeconds =
        QStringLiteral("%1:%2").arg(seconds / 60 % 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // Under an hour the minutes are not padded: 750000 ms gives "12:30" and 7000 ms gives "0:07".
    if (seconds < 3600)
        return minutesAndSeconds;
    // Example: 3723000 ms is 3723 s, so minutesAndSeconds is "2:03", padded to "02:03", giving
    // "1:02:03".
    return QStringLiteral("%1:%2")
        .arg(seconds / 3600)
        .arg(minutesAndSeconds.rightJustified(5, QLatin1Char('0')));
}

} // namespace

ErrorStream::ErrorStream(Sink sink, bool terminal, int columns)
    : sink_(std::move(sink)), terminal_(terminal), columns_(columns) {}

ErrorStream ErrorStream::standardError() {
    // Off a terminal the width is never asked for, and showProgress never cuts or redraws.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    return ErrorStream(
        [](const QByteArray& bytes) {
            // Flushed on every write, so a progress line redrawn without a newline appears at
            // once.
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
    // Only a drawn progress line is cleared, so off a terminal, where progressShown_ stays false,
    // nothing extra is written.
    if (progressShown_)
        sink_(kClearLine);
    progressShown_ = false;
}

TerminalProgress::TerminalProgress(ErrorStream& stream, bool quiet, std::function<qint64()> elapsed)
    : stream_(stream), quiet_(quiet), elapsed_(std::move(elapsed)) {
    if (!elapsed_) {
        // The timer is shared so that the copyable lambda in elapsed_ keeps it alive for as long
        // as the function lives.
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        elapsed_ = [clock] { return clock->elapsed(); };
    }
}

void TerminalProgress::fileStarted(int position, int count, const QString& source) {
    showFile(position, count, shell::fileNamePart(source));
}

void TerminalProgress::showFile(int position, int count, const QString& shown) {
    position_ = position;
    count_ = count;
    shown_ = shown;
    draw();
}

void TerminalProgress::fileFinished() {
    ++finished_;
    // Elsewhere a line is written as each file starts, not as one ends.
    if (stream_.terminal())
        draw();
}

void TerminalProgress::draw() {
    // A count of 0 means no file has been shown yet; the test also keeps the bar's division below
    // from dividing by zero.
    if (quiet_ || count_ == 0)
        return;
    const qint64 elapsed = elapsed_();
    // Example: 30000 ms elapsed with 3 of 12 finished gives 30000 * 9 / 3 = 90000 ms, shown as
    // "1:30" left; std::max keeps it from going negative.
    const QString left = finished_ > 0
                             ? clockTime(elapsed * std::max(0, count_ - finished_) / finished_)
                             : QString();
    if (!stream_.terminal()) {
        const QString times =
            left.isEmpty() ? QStringLiteral("%1 elapsed").arg(clockTime(elapsed))
                           : QStringLiteral("%1 elapsed, %2 left").arg(clockTime(elapsed), left);
        stream_.showProgress(
            QStringLiteral("[%1/%2] %3 (%4)").arg(position_).arg(count_).arg(shown_, times));
        return;
    }
    const QString times = left.isEmpty()
                              ? clockTime(elapsed)
                              : QStringLiteral("%1, %2 left").arg(clockTime(elapsed), left);
    // Example: 5 of 12 finished fills 20 * 5 / 12 = 8 '#' and leaves 12 '-'.
    const int filled = kBarWidth * finished_ / count_;
    stream_.showProgress(
        QStringLiteral("[%1%2] %3/%4 %5  %6")
            .arg(QString(filled, QLatin1Char('#')), QString(kBarWidth - filled, QLatin1Char('-')))
            .arg(position_)
            .arg(count_)
            .arg(times, shown_));
}

void TerminalProgress::fileFailed(const QString& source, const QString& reason) {
    ++failures_;
    // The source goes out as given; printLine makes its control characters visible.
    stream_.printLine(kProgramName + QStringLiteral(": ") + source + QStringLiteral(": ") + reason);
}

void TerminalProgress::fileNoted(const QString& source, const QString& note) {
    stream_.printLine(kProgramName + QStringLiteral(": ") + source +
                      QStringLiteral(": kept, but it ") + note);
}

} // namespace cli
