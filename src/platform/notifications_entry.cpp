// The entry point of the notifications module: the session bus is reached with the first
// notification and kept for the program's life.

#include "platform/qt_notifications.h"

extern "C" Q_DECL_EXPORT void ondavell_notify(const QString* summary, const QString* body) {
    static auto* notifications = new platform::QtDBusNotifications;
    notifications->notify(*summary, *body);
}
