#pragma once
// Loading the player module (ondavell-player in the application folder) and what stands in
// for it when it cannot be loaded.

#include "ui/preview_player.h"

#include <QObject>
#include <functional>

namespace ui {

// Loads the module of `appFolder` and warms its media backend up on a thread of its own;
// `ready` then runs on `context`'s thread (never when `context` is gone by then) with its
// parts, or null when the module cannot be loaded.
void loadPlayerModule(const QString& appFolder, QObject& context,
                      std::function<void(PlayerParts*)> ready);
// The module's parts at once, loaded on this thread when they are not yet; null when the
// module cannot be loaded.
PlayerParts* playerPartsNow(const QString& appFolder);
// Parts linked into the program itself, in place of the module's.
void usePlayerParts(PlayerParts* parts);
// A player from `parts`; without them one that plays nothing and says why.
PreviewPlayer* makePreviewPlayer(PlayerParts* parts, QWidget* parent);

} // namespace ui
