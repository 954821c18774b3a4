#pragma once
// Real file systems of a phone's card for tests: a loop image mounted as exFAT (through
// the kernel's driver or exfat-fuse) or as FAT through fusefat (which refuses to set
// modes), where the machine allows it (root, a loop device, the driver). Unmounted when
// this goes.

#include <QString>

namespace testenv {

class CardMount {
  public:
    enum class Kind { Exfat, Fusefat };
    explicit CardMount(Kind kind);
    ~CardMount();
    CardMount(const CardMount&) = delete;
    CardMount& operator=(const CardMount&) = delete;

    bool mounted() const { return mounted_; }
    // The mounted folder.
    const QString& folder() const { return folder_; }
    // Why nothing could be mounted, for the test's skip message.
    const QString& reason() const { return reason_; }
    // Mounts the image again, so that listings come from the card as a player reads
    // it, not from what the driver remembers. Answers whether it is mounted.
    bool remount();

  private:
    bool mount(bool fresh);

    Kind kind_;
    QString image_;
    QString folder_;
    QString reason_;
    bool mounted_ = false;
};

struct ExfatMount : CardMount {
    ExfatMount() : CardMount(Kind::Exfat) {}
};

struct FusefatMount : CardMount {
    FusefatMount() : CardMount(Kind::Fusefat) {}
};

} // namespace testenv
