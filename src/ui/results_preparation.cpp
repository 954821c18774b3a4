/*
 * Runs the results window's background preparation. Once the player module has loaded, zero-delay
 * timers run one step per event-loop pass: two player pieces, the player, the window, its native
 * window, then the waiting callbacks. take() can cut in at any point and makes what is missing at
 * once. Every later step first checks taken_, player_ and window_, so after take() they do
 * nothing. running_ decides whether whenReady queues a callback or runs it at once.
 */
#include "ui/results_preparation.h"
#include "ui/player_module.h"
#include "ui/results_window.h"

#include <QTimer>
#include <deque>
#include <utility>

namespace {

// Runs each step in a pass of the event loop of its own, so that input, painting and the
// run's own events get their turns in between.
void runInPasses(QObject& context, std::deque<std::function<void()>> steps) {
    if (steps.empty())
        return;
    // Tied to `context`, so the remaining steps are dropped if the preparation object is
    // destroyed.
    QTimer::singleShot(0, &context, [&context, steps = std::move(steps)]() mutable {
        // The rest is scheduled only after this step returns, so each step gets a pass of its own.
        const std::function<void()> step = std::move(steps.front());
        steps.pop_front();
        step();
        runInPasses(context, std::move(steps));
    });
}

} // namespace

ResultsWindowPreparation::ResultsWindowPreparation(shell::AppContext& context, QWidget& mainWindow)
    : context_(context), mainWindow_(mainWindow) {}

ResultsWindowPreparation::~ResultsWindowPreparation() = default;

void ResultsWindowPreparation::start(std::function<void()> done) {
    // A later call does not restart anything; its `done` goes through whenReady.
    if (std::exchange(started_, true)) {
        if (done)
            whenReady(std::move(done));
        return;
    }
    // Set before loading starts, so whenReady calls made while the module loads are queued.
    running_ = true;
    ui::loadPlayerModule(
        context_.appFolder, *this, [this, done = std::move(done)](ui::PlayerParts* parts) {
            // With null parts, makePiece does nothing and makePlayer fetches them through
            // playerPartsNow.
            parts_ = parts;
            runInPasses(*this, {[this] { makePiece(); }, [this] { makePiece(); },
                                [this] { makePlayer(); }, [this] { makeWindow(); },
                                [this] {
                                    // Its first show then has less to do.
                                    if (window_)
                                        window_->winId();
                                },
                                [this, done] {
                                    // Cleared first, so a whenReady call made from these callbacks
                                    // runs at once instead of joining a list about to be emptied.
                                    running_ = false;
                                    if (done)
                                        done();
                                    for (const auto& use : std::exchange(waiting_, {}))
                                        use();
                                }});
        });
}

void ResultsWindowPreparation::makePiece() {
    // Nothing more is made once the window was taken or the player or window already exists.
    if (!taken_ && !player_ && !window_ && parts_)
        parts_->makeNextPiece();
}

void ResultsWindowPreparation::makePlayer() {
    if (taken_ || player_ || window_)
        return;
    if (!parts_)
        parts_ = ui::playerPartsNow(context_.appFolder);
    player_.reset(ui::makePreviewPlayer(parts_, nullptr));
}

void ResultsWindowPreparation::makeWindow() {
    // Makes the player first, so that the window can take it.
    makePlayer();
    if (!taken_ && !window_)
        window_ = std::make_unique<ResultsWindow>(context_, mainWindow_, std::move(player_));
}

void ResultsWindowPreparation::whenReady(std::function<void()> use) {
    if (running_)
        waiting_.push_back(std::move(use));
    else
        use();
}

std::unique_ptr<ResultsWindow> ResultsWindowPreparation::take() {
    makeWindow();
    taken_ = true;
    // taken_ blocks any remaking, so a second take returns an empty pointer.
    return std::move(window_);
}
