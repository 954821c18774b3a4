#pragma once
// What every window is handed when it is made: the platform facilities, the
// application folder, and the program's lifetime.

#include "platform/platform.h"

#include <QString>
#include <functional>
#include <map>

namespace shell {

// Ends the program at once from anywhere, also from inside a long operation that
// processes events itself. Long operations register what must be undone (a running
// tool, half-made temporary files) and watch ending() to stop early.
class Lifetime {
  public:
    using Cleanup = std::function<void()>;

    int addCleanup(Cleanup cleanup);
    void removeCleanup(int id);

    // Runs every registered cleanup, then asks the event loop to quit.
    void endProgram();
    bool ending() const { return ending_; }

    // From now on SIGTERM, SIGHUP and SIGINT end the program through endProgram(), handed
    // into the event loop (the handler itself only writes to a pipe). Needs a running
    // QCoreApplication; call once.
    void endOnTerminationSignals();
    // The termination signal that ended the program, or 0.
    int endingSignal() const { return endingSignal_; }

  private:
    std::map<int, Cleanup> cleanups_;
    int nextId_ = 1;
    bool ending_ = false;
    int endingSignal_ = 0;
};

// Registers a cleanup for the lifetime of a scope.
class ScopedCleanup {
  public:
    ScopedCleanup(Lifetime& lifetime, Lifetime::Cleanup cleanup)
        : lifetime_(lifetime), id_(lifetime.addCleanup(std::move(cleanup))) {}
    ~ScopedCleanup() { lifetime_.removeCleanup(id_); }
    ScopedCleanup(const ScopedCleanup&) = delete;
    ScopedCleanup& operator=(const ScopedCleanup&) = delete;

  private:
    Lifetime& lifetime_;
    int id_;
};

struct AppContext {
    platform::Platform platform;
    QString appFolder; // without a trailing '/'
    Lifetime& lifetime;
    bool shortSplashPause = false; // development and test starts pause 0.4 s
};

} // namespace shell
