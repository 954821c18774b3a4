#include "platform/launch_feedback.h"
#include "platform/xcb_atom.h"

#include <QGuiApplication>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace platform {

namespace {

// Sends the startup notification message "remove: ID=..." to the root window of
// `window`, in the pieces launchers listen for: 20 bytes a client message, the first of
// type _NET_STARTUP_INFO_BEGIN, the rest _NET_STARTUP_INFO, the text ending with a NUL.
void endStartupNotification(QWindow* window, const QByteArray& startupId) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    const auto id = xcb_window_t(window->winId());
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr), &std::free);
    const xcb_atom_t begin = xcbAtom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = xcbAtom(connection, "_NET_STARTUP_INFO");
    if (!geometry || begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE)
        return;
    const QByteArray message = "remove: ID=" + startupId + '\0';
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = id;
    for (qsizetype sent = 0; sent < message.size(); sent += 20) {
        event.type = sent == 0 ? begin : more;
        std::memset(event.data.data8, 0, sizeof event.data.data8);
        std::copy_n(message.constData() + sent, std::min<qsizetype>(20, message.size() - sent),
                    event.data.data8);
        xcb_send_event(connection, 0, geometry->root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_flush(connection);
}

} // namespace

void activateForLaunch(QWindow* window, const QByteArray& startupId,
                       const QByteArray& activationToken) {
    if (!window)
        return;
    const QString platform = QGuiApplication::platformName();
    // Qt's Wayland platform activates with the token it finds here, and takes it out.
    if (platform.startsWith(QLatin1String("wayland")) && !activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken);
    window->requestActivate();
    if (platform == QLatin1String("xcb") && !startupId.isEmpty())
        endStartupNotification(window, startupId);
}

} // namespace platform
