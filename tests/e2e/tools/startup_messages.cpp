// Prints each startup-notification message sent to the X display's root window, one a
// line ("remove: ID=..."), after a first line "ready" once it listens. For tests of the
// launch feedback a launcher would show. With "--time" it prints the X server's time
// now instead, as a launcher puts it in the startup id ("_TIME...") of a click.

#include "platform/xcb_atom.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

// The server stamps the change of a property with its time.
int printServerTime(xcb_connection_t* connection, xcb_window_t root) {
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                        8, 0, nullptr);
    xcb_flush(connection);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const bool stamped = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
        if (stamped)
            std::printf("%u\n", reinterpret_cast<xcb_property_notify_event_t*>(event)->time);
        std::free(event);
        if (stamped)
            return 0;
    }
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
        return 1;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    if (argc > 1 && std::strcmp(argv[1], "--time") == 0)
        return printServerTime(connection, screens.data->root);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, screens.data->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t begin = platform::xcbAtom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = platform::xcbAtom(connection, "_NET_STARTUP_INFO");
    std::printf("ready\n");
    std::fflush(stdout);
    // Messages in progress, by the window that sends them.
    std::map<xcb_window_t, std::string> partial;
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && message->format == 8 &&
            (message->type == begin || (message->type == more && partial.count(message->window)))) {
            std::string& text = partial[message->window];
            if (message->type == begin)
                text.clear();
            const char* data = reinterpret_cast<const char*>(message->data.data8);
            const size_t length = strnlen(data, 20);
            text.append(data, length);
            if (length < 20) {
                std::printf("%s\n", text.c_str());
                std::fflush(stdout);
                partial.erase(message->window);
            }
        }
        std::free(event);
    }
    return 0;
}
