#pragma once
// Which of Qt's display platforms the program asks for: Wayland's own where a Wayland
// session offers it, and the X11 one (XWayland) in its place when Qt's Wayland plugin is
// not installed, so that a session that names Wayland never makes the program abort.
// Without any display the program says so in one plain line instead of letting Qt
// abort.

#include <QByteArray>
#include <functional>

namespace platform {

// The value for QT_QPA_PLATFORM given what the session set (`requested`, may be empty),
// its XDG_SESSION_TYPE and whether WAYLAND_DISPLAY is set; empty leaves Qt's own choice.
QByteArray displayPlatformChoice(const QByteArray& requested, const QByteArray& sessionType,
                                 bool waylandDisplay);

// Sets QT_QPA_PLATFORM from the environment by the rule above; call before the
// application object is made.
void chooseDisplayPlatform();

// What a start can reach: an X server named (DISPLAY), a Wayland display named or at
// its usual place, and whether Qt's Wayland plugin is installed.
struct Displays {
    bool x11 = false;
    bool wayland = false;
    bool waylandPlugin = false;
};

// False when none of the display platforms Qt is to try (`platforms`, QT_QPA_PLATFORM's
// list; empty for Qt's default, X11) can work with `displays`. A platform that needs no
// display (offscreen, vnc ...) may always work.
bool displayMayWork(const QByteArray& platforms, const Displays& displays);

// The same for this process: its environment and arguments (Qt's "-platform" and
// "-display" options leave the choice to Qt).
bool displayMayWork(int argc, char* argv[]);

// The text a start without a display prints before it ends.
inline constexpr char kNoDisplayLine[] = "no display: set DISPLAY or WAYLAND_DISPLAY\n";

// The line a start that reached no display prints: the display that was set and could not
// be opened (the X one before the Wayland one), else kNoDisplayLine.
QByteArray noDisplayLine(const QByteArray& x11Display, const QByteArray& waylandDisplay);

// While it exists, a failure to reach a display as the GUI application is made (which
// Qt ends with an abort) ends the process with `withoutDisplay`'s status instead, and
// Qt's own messages of the attempt are held back; once it is gone they are passed on.
class DisplayAttempt {
  public:
    explicit DisplayAttempt(std::function<int()> withoutDisplay);
    ~DisplayAttempt();
    DisplayAttempt(const DisplayAttempt&) = delete;
    DisplayAttempt& operator=(const DisplayAttempt&) = delete;
};

} // namespace platform
