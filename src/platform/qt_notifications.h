#pragma once
// Desktop notifications through the freedesktop Notifications service on the session bus.

#include "platform/platform.h"

#include <QDBusConnection>
#include <optional>

namespace platform {

class QtDBusNotifications : public DesktopNotifications {
  public:
    // The session bus, reached when first needed (the start waits for no bus).
    QtDBusNotifications() = default;
    // A bus of the caller's own (a test's).
    explicit QtDBusNotifications(QDBusConnection bus);
    // Sent without waiting for an answer: without a bus or a notification service the
    // message goes nowhere and nothing else happens.
    void notify(const QString& summary, const QString& body) override;

  private:
    std::optional<QDBusConnection> bus_;
};

} // namespace platform
