#pragma once
// Getting the media backend ready before the first player is made. Left to the first
// player, the backend loads its libraries, its plugin registry, the plugins of the
// playback pipeline and the sound devices on the window's thread, which holds the
// event loop for a large part of a second.

namespace ui {

// Loads the backend and the plugins a player uses; meant for a thread of its own. A player
// made meanwhile works all the same: it only waits for what is still loading.
void loadMediaBackend();

} // namespace ui
