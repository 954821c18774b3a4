#pragma once
// Desktop notifications through the module ondavell-notifications of the application
// folder, which speaks D-Bus (qt_notifications.h). It is loaded with the first
// notification, so the program links no D-Bus of its own and a start loads none of it.

#include "platform/platform.h"

#include <utility>

namespace platform {

class ModuleNotifications : public DesktopNotifications {
  public:
    explicit ModuleNotifications(QString appFolder) : appFolder_(std::move(appFolder)) {}
    // Without the module nothing is shown, as without a notification service.
    void notify(const QString& summary, const QString& body) override;

  private:
    using Notify = void (*)(const QString*, const QString*);
    QString appFolder_;
    Notify notify_ = nullptr;
    bool loaded_ = false;
};

} // namespace platform
