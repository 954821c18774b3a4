/*
 * Wraps only handlers already installed, so a termination signal's number is stored and the
 * earlier handler then runs; `signalExitStatus` turns it into 128 plus that number, so signal 15
 * gives 143.
 */
#include "cli/signal_status.h"

#include <csignal>

namespace cli {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kSignalStatusBase = 128;

volatile std::sig_atomic_t noted = 0;
void (*handledBefore[NSIG])(int) = {};

// Async-signal-safe: a store, then the handler that was there before.
void noteSignal(int number) {
    noted = number;
    if (handledBefore[number])
        handledBefore[number](number);
}

} // namespace

void recordTerminationSignals() {
    for (const int number : kSignals) {
        struct sigaction before {};
        ::sigaction(number, nullptr, &before);
        // A SA_SIGINFO handler cannot be chained through `noteSignal`, and an ignored or default
        // signal is left as it is, so nothing is noted for these.
        if (before.sa_flags & SA_SIGINFO || before.sa_handler == SIG_IGN ||
            before.sa_handler == SIG_DFL)
            continue;
        handledBefore[number] = before.sa_handler;
        struct sigaction noting = before;
        noting.sa_handler = noteSignal;
        ::sigaction(number, &noting, nullptr);
    }
}

int signalExitStatus() {
    return noted ? kSignalStatusBase + noted : 1;
}

} // namespace cli
