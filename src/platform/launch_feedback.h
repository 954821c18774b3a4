#pragma once
// A launcher shows that a program is starting (a busy pointer, a spinning icon) until
// the program's window appears. A start whose files go to the running copy never shows
// a window of its own: the running copy ends the feedback with the start's token and
// comes to the front as that launch allows.

#include <QByteArray>

class QWindow;

namespace platform {

// Activates `window` for the launch of `startupId` (X11: the startup notification is
// completed, and the window asks to come to the front as of `launchTime`, the time of
// the user's action that launched, so a window manager that guards the focus lets it)
// or `activationToken` (Wayland: the compositor lets the window come to the front).
// Either may be empty, `launchTime` 0 for none.
void activateForLaunch(QWindow* window, const QByteArray& startupId, quint32 launchTime,
                       const QByteArray& activationToken);

} // namespace platform
