#pragma once
// The preview player as the results window knows it. The player itself, with Qt Multimedia
// and the media backend behind it, lives in the module ondavell-player of the application
// folder, loaded during the first run: the program's start and its idle time carry none
// of it.

#include <QWidget>

namespace ui {

class PreviewPlayer : public QWidget {
  public:
    using QWidget::QWidget;

    // Opens the file and starts playing it; "" stops and releases the current file.
    // A file without a title tag goes by `displayName`, else by its own file name.
    virtual void setSource(const QString& path, const QString& displayName = QString()) = 0;
    virtual QString source() const = 0;
    virtual void stop() = 0;
    // What the player's own display says about the file: empty, or why it cannot play.
    virtual QString statusText() const = 0;
};

// What the module makes, in pieces that each take one short pass of the event loop.
class PlayerParts {
  public:
    virtual ~PlayerParts() = default;
    // Loads the media backend, its plugin registry and the plugins a player uses. Runs on
    // a thread of its own; a player made meanwhile only waits for what is still loading.
    virtual void warmUp() = 0;
    // Makes the next piece of the next player (what plays, then its sound output); false
    // when none is left.
    virtual bool makeNextPiece() = 0;
    // A player with the pieces made before and whatever they lack.
    virtual PreviewPlayer* makePlayer(QWidget* parent) = 0;
};

} // namespace ui

// The module's one entry point: its parts, made once.
extern "C" ui::PlayerParts* ondavell_player_parts();
