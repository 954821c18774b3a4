#include "shell/shared_busy_pointer.h"

namespace shell {

void SharedBusyPointer::User::setBusy(bool busy) {
    if (busy) {
        if (!busy_)
            ++shared_.busyUsers_;
        busy_ = true;
        // Said again at each new piece of busy work, as the work itself says it.
        shared_.shown_.setBusy(true);
        return;
    }
    if (!busy_)
        return;
    busy_ = false;
    if (--shared_.busyUsers_ == 0)
        shared_.shown_.setBusy(false);
}

} // namespace shell
