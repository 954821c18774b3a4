/*
 * Sends freedesktop Notify calls over a D-Bus connection: the session bus, fetched on the first
 * notification, or a bus a caller hands in.
 */
#include "platform/qt_notifications.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace platform {

QtDBusNotifications::QtDBusNotifications(QDBusConnection bus) : bus_(std::move(bus)) {}

void QtDBusNotifications::notify(const QString& summary, const QString& body) {
    // An empty optional means the default constructor ran; the session bus is then fetched once
    // and kept.
    if (!bus_)
        bus_ = QDBusConnection::sessionBus();
    if (!bus_->isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The menu entry's name lets the desktop show the program's icon and name with it.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("ondavell")}};
    constexpr int kServerDefaultTimeout = -1;
    // Notify's arguments in order: app name, replaces-id 0 for a new notice, icon, summary, body,
    // no actions, hints, timeout.
    call << QStringLiteral("Ondavell") << uint(0) << QStringLiteral("ondavell") << summary << body
         << QStringList() << hints << kServerDefaultTimeout;
    bus_->send(call);
}

} // namespace platform
