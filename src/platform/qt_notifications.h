#pragma once
// Desktop notifications through the freedesktop Notifications service on the session bus.

#include "platform/platform.h"

#include <QDBusConnection>

namespace platform {

class QtDBusNotifications : public DesktopNotifications {
  public:
    // The session bus by default; tests hand in a bus of their own.
    explicit QtDBusNotifications(QDBusConnection bus = QDBusConnection::sessionBus());
    // Sent without waiting for an answer: without a bus or a notification service the
    // message goes nowhere and nothing else happens.
    void notify(const QString& summary, const QString& body) override;

  private:
    QDBusConnection bus_;
};

} // namespace platform
