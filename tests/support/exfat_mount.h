#pragma once
// A real exFAT file system for tests: a loop image mounted through the kernel's driver
// or exfat-fuse (as a phone's card is), where the machine allows it (root, a loop
// device, the driver). Unmounted when this goes.

#include <QString>

namespace testenv {

class ExfatMount {
  public:
    ExfatMount();
    ~ExfatMount();
    ExfatMount(const ExfatMount&) = delete;
    ExfatMount& operator=(const ExfatMount&) = delete;

    bool mounted() const { return mounted_; }
    // The mounted folder.
    const QString& folder() const { return folder_; }
    // Why nothing could be mounted, for the test's skip message.
    const QString& reason() const { return reason_; }

  private:
    QString folder_;
    QString reason_;
    bool mounted_ = false;
};

} // namespace testenv
