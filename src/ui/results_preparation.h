#pragma once
// Makes the results window ahead of its first use, while the user is still choosing
// files, in pieces that each hold the event loop only briefly. Its load (which reads the
// output folder) is left to the first run.

#include "shell/app_context.h"
#include "ui/media_player.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class ResultsWindow;

class ResultsWindowPreparation : public QObject {
  public:
    ResultsWindowPreparation(shell::AppContext& context, QWidget& mainWindow);
    ~ResultsWindowPreparation() override;

    // Loads the media backend on a thread of its own, then makes the player, its sound
    // output, its controls, the window and its native window, one pass of the event loop
    // each.
    // `done` runs after the last.
    void start(std::function<void()> done = {});
    // The window, not loaded; whatever the preparation has not made yet is made now.
    std::unique_ptr<ResultsWindow> take();
    // Runs `use` once the preparation is through: at once when it is, or when it was never
    // started. A run that wants the window early waits this way instead of holding the
    // event loop while the backend is still loading (its plugin registry may be rebuilt).
    void whenReady(std::function<void()> use);

  private:
    void makeBackend(void (ui::MediaPlayer::Backend::*part)());
    void makePlayer();
    void makeWindow();

    shell::AppContext& context_;
    QWidget& mainWindow_;
    ui::MediaPlayer::Backend backend_;
    std::unique_ptr<ui::MediaPlayer> player_;
    std::unique_ptr<ResultsWindow> window_;
    bool taken_ = false;
    bool running_ = false;
    std::vector<std::function<void()>> waiting_;
};
