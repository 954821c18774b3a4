#include "shell/app_context.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace shell {

namespace {

int signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: the signal's number, as one byte, into the pipe the
// event loop watches.
void passSignalOn(int signalNumber) {
    const int savedErrno = errno;
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

int Lifetime::addCleanup(Cleanup cleanup) {
    const int id = nextId_++;
    cleanups_.emplace(id, std::move(cleanup));
    return id;
}

void Lifetime::removeCleanup(int id) {
    cleanups_.erase(id);
}

void Lifetime::endProgram() {
    if (ending_)
        return;
    ending_ = true;
    auto pending = std::move(cleanups_);
    cleanups_.clear();
    // Newest first, as scopes unwind: a running tool is ended before the files it
    // writes are removed.
    for (auto it = pending.rbegin(); it != pending.rend(); ++it)
        it->second();
    QCoreApplication::exit(0);
}

void Lifetime::endOnTerminationSignals() {
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier =
        new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this] {
        char drained[64];
        ssize_t count = 0;
        while ((count = ::read(signalPipe[0], drained, sizeof drained)) > 0) {
            if (endingSignal_ == 0)
                endingSignal_ = static_cast<unsigned char>(drained[0]);
        }
        endProgram();
    });
    struct sigaction action {};
    action.sa_handler = passSignalOn;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signalNumber, &action, nullptr);
}

} // namespace shell
