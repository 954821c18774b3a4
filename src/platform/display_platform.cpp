#include "platform/display_platform.h"

#include <QtGlobal>

namespace platform {

QByteArray displayPlatformChoice(const QByteArray& requested, const QByteArray& sessionType,
                                 bool waylandDisplay) {
    // Qt tries the names of a list in turn, and a list needs no change.
    if (!requested.isEmpty())
        return requested.startsWith("wayland") && !requested.contains(';') ? requested + ";xcb"
                                                                           : requested;
    if (sessionType == "wayland" && waylandDisplay)
        return "wayland;xcb";
    return {};
}

void chooseDisplayPlatform() {
    const QByteArray choice =
        displayPlatformChoice(qgetenv("QT_QPA_PLATFORM"), qgetenv("XDG_SESSION_TYPE"),
                              !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    if (!choice.isEmpty())
        qputenv("QT_QPA_PLATFORM", choice);
}

} // namespace platform
