#pragma once
// Each conversion run keeps its files in a folder of its own inside the temporary
// folder: <temporary folder>/ondavell-run-<pid>-XXXXXX, made exclusively with mode 0700,
// so nobody else can plant anything at a name a tool is about to open, even when the
// temporary folder is shared.

#include "platform/platform.h"
#include "shell/app_context.h"

#include <QString>

namespace convert {

// A free path <temporary folder>/vantro<8 digits from 1 to 9>.mp3. The generator is
// re-seeded from the time of day before every digit; a name that exists in any form
// (a dangling link included) is never handed out. Raises shell::Failure when no free
// name turns up after many attempts.
QString drawConvertedFilePath(platform::RandomSource& random, platform::Clock& clock,
                              const QString& temporaryFolder);

// Makes a new run folder for this process. Raises shell::Failure ("Path not found" or
// "Permission denied") when it cannot be made.
QString makeRunFolder(const QString& temporaryFolder);

// The run folder of this process that holds `file`, or "" when it lies elsewhere.
QString runFolderHolding(const QString& file);

// Removes a run folder of this process with everything in it; anything else is left
// alone. Never fails.
void removeRunFolder(const QString& folder);

// Removes every run folder of this process (the end of the program).
void removeOwnRunFolders(const QString& temporaryFolder);

// Removes the run folders that programs no longer running left behind: only real
// folders of ours by name and owner, only when the process that made them is gone.
// A live process with the folder's number keeps it unless it started after the folder
// last changed (the number was reused). Meant for start-up, before any run: a folder
// with this process's own number is then a leftover. Returns how many were removed.
int removeStaleRunFolders(const QString& temporaryFolder);

// Run folders over the program's life: stale ones go when it starts; its own go when it
// ends, by endProgram() or otherwise.
class RunFolderUpkeep {
  public:
    explicit RunFolderUpkeep(shell::Lifetime& lifetime);
    ~RunFolderUpkeep();
    RunFolderUpkeep(const RunFolderUpkeep&) = delete;
    RunFolderUpkeep& operator=(const RunFolderUpkeep&) = delete;

  private:
    // This process's run folders, and the stand-in temporary folder once empty.
    static void removeOwnFolders();

    shell::ScopedCleanup atProgramEnd_;
};

} // namespace convert
