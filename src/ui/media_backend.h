#pragma once
// Getting the media backend ready before the first player is made. Left to the first
// player, the backend loads its libraries, its plugin registry, the plugins of the
// playback pipeline and the sound devices on the window's thread, which holds the
// event loop for a large part of a second.

#include <QObject>
#include <functional>

namespace ui {

// Loads the backend and the plugins a player uses on a thread of its own; `ready` runs
// on `context`'s thread once that is done (never when `context` is gone by then). A
// player made earlier works all the same: it only waits for what is still loading.
void warmUpMediaBackend(QObject& context, std::function<void()> ready);

} // namespace ui
