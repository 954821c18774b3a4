#include "shell/app_context.h"

#include <QCoreApplication>

namespace shell {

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

} // namespace shell
