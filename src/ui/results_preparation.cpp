#include "ui/results_preparation.h"
#include "ui/media_backend.h"
#include "ui/results_window.h"

#include <QTimer>
#include <deque>
#include <utility>

namespace {

// Runs each step in a pass of the event loop of its own, so that input and painting
// get their turns in between.
void runInPasses(QObject& context, std::deque<std::function<void()>> steps) {
    if (steps.empty())
        return;
    QTimer::singleShot(0, &context, [&context, steps = std::move(steps)]() mutable {
        const std::function<void()> step = std::move(steps.front());
        steps.pop_front();
        step();
        runInPasses(context, std::move(steps));
    });
}

} // namespace

ResultsWindowPreparation::ResultsWindowPreparation(shell::AppContext& context, QWidget& mainWindow)
    : context_(context), mainWindow_(mainWindow) {}

ResultsWindowPreparation::~ResultsWindowPreparation() {
    delete backend_.player;
}

void ResultsWindowPreparation::start(std::function<void()> done) {
    running_ = true;
    ui::warmUpMediaBackend(*this, [this, done = std::move(done)] {
        using Backend = ui::MediaPlayer::Backend;
        runInPasses(*this, {[this] { makeBackend(&Backend::makePlayer); },
                            [this] { makeBackend(&Backend::makeAudio); }, [this] { makePlayer(); },
                            [this] { makeWindow(); },
                            [this] {
                                // Its first show then has less to do.
                                if (window_)
                                    window_->winId();
                            },
                            [this, done] {
                                running_ = false;
                                if (done)
                                    done();
                                for (const auto& use : std::exchange(waiting_, {}))
                                    use();
                            }});
    });
}

void ResultsWindowPreparation::makeBackend(void (ui::MediaPlayer::Backend::*part)()) {
    if (!taken_ && !player_ && !window_)
        (backend_.*part)();
}

void ResultsWindowPreparation::makePlayer() {
    if (!taken_ && !player_ && !window_ && backend_.player)
        player_ = std::make_unique<ui::MediaPlayer>(nullptr, std::exchange(backend_, {}));
}

void ResultsWindowPreparation::makeWindow() {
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
    makePlayer();
    makeWindow();
    taken_ = true;
    return std::move(window_);
}
