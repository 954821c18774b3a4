// Prints each startup-notification message sent to the X display's root window, one a
// line ("remove: ID=..."), after a first line "ready" once it listens. For tests of the
// launch feedback a launcher would show.

#include "platform/xcb_atom.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

int main() {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
        return 1;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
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
