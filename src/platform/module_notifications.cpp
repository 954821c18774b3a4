/*
 * Loads the notifications module on first use and passes each notification to its exported
 * function.
 */
#include "platform/module_notifications.h"

#include <QLibrary>
#include <utility>

namespace platform {

void ModuleNotifications::notify(const QString& summary, const QString& body) {
    // Only the first call looks the function up; a failed lookup is never retried, and later calls
    // do nothing.
    if (!std::exchange(loaded_, true))
        notify_ = reinterpret_cast<Notify>(QLibrary::resolve(
            appFolder_ + QStringLiteral("/ondavell-notifications"), "ondavell_notify"));
    if (notify_)
        notify_(&summary, &body);
}

} // namespace platform
