#pragma once
// One window pointer that several kinds of busy work share: it shows busy while any of
// them is busy, so one that ends does not turn the pointer back while another goes on.

#include "shell/views.h"

namespace shell {

class SharedBusyPointer {
  public:
    explicit SharedBusyPointer(BusyPointer& shown) : shown_(shown) {}
    SharedBusyPointer(const SharedBusyPointer&) = delete;
    SharedBusyPointer& operator=(const SharedBusyPointer&) = delete;

    // The pointer of one kind of busy work; made beside the SharedBusyPointer it is
    // given, which must outlive it.
    class User final : public BusyPointer {
      public:
        explicit User(SharedBusyPointer& shared) : shared_(shared) {}
        ~User() override { setBusy(false); }
        User(const User&) = delete;
        User& operator=(const User&) = delete;
        void setBusy(bool busy) override;

      private:
        SharedBusyPointer& shared_;
        bool busy_ = false;
    };

  private:
    BusyPointer& shown_;
    int busyUsers_ = 0;
};

} // namespace shell
