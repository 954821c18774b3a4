#pragma once
// Makes the results window during the first run, while the tools work, in pieces that each
// hold the event loop only briefly: the player module is loaded and its media backend
// warmed up on a thread, then the player's pieces, the window and its native window are
// made one pass of the event loop each. Until then the program carries none of it.

#include "shell/app_context.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class ResultsWindow;
class QWidget;
namespace ui {
class PlayerParts;
class PreviewPlayer;
} // namespace ui

class ResultsWindowPreparation : public QObject {
  public:
    ResultsWindowPreparation(shell::AppContext& context, QWidget& mainWindow);
    ~ResultsWindowPreparation() override;

    // Starts the preparation, once; `done` runs after its last step (at once when it was
    // already through).
    void start(std::function<void()> done = {});
    // The window, not loaded; whatever the preparation has not made yet is made now.
    std::unique_ptr<ResultsWindow> take();
    // Runs `use` once the preparation is through: at once when it is, or when it was never
    // started. A run that wants the window early waits this way instead of holding the
    // event loop while the module and the backend are still loading.
    void whenReady(std::function<void()> use);

  private:
    void makePiece();
    void makePlayer();
    void makeWindow();

    shell::AppContext& context_;
    QWidget& mainWindow_;
    ui::PlayerParts* parts_ = nullptr;
    std::unique_ptr<ui::PreviewPlayer> player_;
    std::unique_ptr<ResultsWindow> window_;
    bool started_ = false;
    bool taken_ = false;
    bool running_ = false;
    std::vector<std::function<void()>> waiting_;
};
