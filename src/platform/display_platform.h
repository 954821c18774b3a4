#pragma once
// Which of Qt's display platforms the program asks for: Wayland's own where a Wayland
// session offers it, and the X11 one (XWayland) in its place when Qt's Wayland plugin is
// not installed, so that a session that names Wayland never makes the program abort.

#include <QByteArray>

namespace platform {

// The value for QT_QPA_PLATFORM given what the session set (`requested`, may be empty),
// its XDG_SESSION_TYPE and whether WAYLAND_DISPLAY is set; empty leaves Qt's own choice.
QByteArray displayPlatformChoice(const QByteArray& requested, const QByteArray& sessionType,
                                 bool waylandDisplay);

// Sets QT_QPA_PLATFORM from the environment by the rule above; call before the
// application object is made.
void chooseDisplayPlatform();

} // namespace platform
