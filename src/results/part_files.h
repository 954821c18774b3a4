#pragma once
// The temporary file a save writes beside its target before it takes the target's name:
// ".ondavell-<pid>-XXXXXX.part", short whatever the target's name, and locked while its
// writer lives, so that a later save can tell one left by a save that was killed.

#include <QByteArray>

namespace results {

class PartFile {
  public:
    // Made in the open folder `folder`; raises shell::Failure with the system's reason.
    explicit PartFile(int folder);
    // Removes the file unless it took its target's name.
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    int handle() const { return descriptor_; }
    // Renames the file to `name` in its folder, replacing what was there in one step.
    void replace(const QByteArray& name);

  private:
    int folder_;
    int descriptor_ = -1;
    QByteArray name_;
    bool placed_ = false;
};

// Removes the part files of `folder` whose writers are gone (a save that was killed):
// those nobody holds locked and whose process no longer runs. Each folder is looked
// through once per process.
void removeAbandonedParts(int folder);

} // namespace results
