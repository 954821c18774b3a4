#pragma once
// The files the mirror keeps in the output folder (manifest, journal, lock, rewrite) are
// opened without blocking and without following a link, and used only when they are
// regular files of the user's own: a FIFO, a device or a neighbour's file at one of
// those names never holds a run up or steers it.

#include "shell/failure.h"
#include "shell/owned_descriptor.h"

#include <QString>
#include <functional>

namespace cli {

// A wait for the lock that a termination signal cut short; the signal is raised again
// for the program to end by it.
struct WaitInterrupted {
    int signal = 0;
};

// Why a bookkeeping file was refused: "'out/.ondavell-manifest' is not a regular file of
// the user's own; not read".
QString refusedFileReason(const QString& shown, const QString& what);

// Opens `name` in `folder` with `flags` (O_NONBLOCK, O_NOFOLLOW and O_CLOEXEC added).
// Nothing at the name gives -1 with errno ENOENT; anything there that is not a regular
// file of the user's own raises shell::Failure naming `shown` and saying it was `what`
// ("not read", "not written").
// A failure of `shown` with the system's word for errno.
shell::Failure systemFailure(const QString& shown);

shell::OwnedDescriptor openBookkeepingFile(int folder, const QString& name, int flags,
                                           const QString& shown, const QString& what);

// The lock of an output folder's manifest, taken shared (LOCK_SH, a line appended) or
// alone (LOCK_EX, a rewrite) and given back as this goes. It is a file in the user's own
// state folder (`<state>/ondavell/locks/<device>-<inode>` of the output folder) that no
// other user can open, so only the user's runs take it; without such a folder, the
// output folder itself is locked. The lock is tried without blocking again and again;
// termination signals are taken meanwhile (WaitInterrupted), and after two seconds
// `waiting` hears what the run waits for.
class ManifestLock {
  public:
    ManifestLock(int folder, const QString& shownFolder, int how,
                 const std::function<void(const QString&)>& waiting);

  private:
    shell::OwnedDescriptor file_;
};

} // namespace cli
