#pragma once
// The results window's player as the player module makes it: the window tests link the
// module's objects in, so the window's player is a ui::MediaPlayer.

#include "ui/media_player.h"
#include "ui/results_window.h"

inline ui::MediaPlayer& mediaPlayerOf(const ResultsWindow& window) {
    auto* player = qobject_cast<ui::MediaPlayer*>(window.player);
    Q_ASSERT(player);
    return *player;
}
