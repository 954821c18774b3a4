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

// Whether a window manager runs that takes `feature` (listed in _NET_SUPPORTED); without
// one, Qt's own activation gives the window the input focus.
bool windowManagerSupports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t feature) {
    const xcb_atom_t supported = xcbAtom(connection, "_NET_SUPPORTED");
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> list(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096),
            nullptr),
        &std::free);
    if (!list || list->type != XCB_ATOM_ATOM)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(list.get()));
    const int count = xcb_get_property_value_length(list.get()) / int(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, feature) != atoms + count;
}

// Asks the window manager to activate `window` as of the launch's `time`, not as of the
// last event Qt saw (older than the user's clicks elsewhere, so a focus-guarding window
// manager would only mark the window as wanting attention). The user time goes where
// the window says it keeps it (Qt keeps it on a small window of its own).
bool activateAsOf(QWindow* window, quint32 time) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t* connection = x11->connection();
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t active = xcbAtom(connection, "_NET_ACTIVE_WINDOW");
    const xcb_atom_t userTime = xcbAtom(connection, "_NET_WM_USER_TIME");
    const xcb_atom_t userTimeWindow = xcbAtom(connection, "_NET_WM_USER_TIME_WINDOW");
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr), &std::free);
    if (!geometry || active == XCB_ATOM_NONE || userTime == XCB_ATOM_NONE ||
        !windowManagerSupports(connection, geometry->root, active))
        return false;
    xcb_window_t keeper = id;
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> named(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, id, userTimeWindow, XCB_ATOM_WINDOW, 0, 1),
            nullptr),
        &std::free);
    if (named && named->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(named.get()) == 4)
        keeper = *static_cast<xcb_window_t*>(xcb_get_property_value(named.get()));
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, keeper, userTime, XCB_ATOM_CARDINAL, 32,
                        1, &time);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = active;
    event.data.data32[0] = 1; // from an application
    event.data.data32[1] = time;
    xcb_send_event(connection, 0, geometry->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
    return true;
}

} // namespace

void activateForLaunch(QWindow* window, const QByteArray& startupId, quint32 launchTime,
                       const QByteArray& activationToken) {
    if (!window)
        return;
    const QString platform = QGuiApplication::platformName();
    const bool x11 = platform == QLatin1String("xcb");
    // Qt's Wayland platform activates with the token it finds here, and takes it out.
    if (platform.startsWith(QLatin1String("wayland")) && !activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken);
    if (!(x11 && launchTime != 0 && window->isVisible() && activateAsOf(window, launchTime)))
        window->requestActivate();
    if (x11 && !startupId.isEmpty())
        endStartupNotification(window, startupId);
}

} // namespace platform
