#pragma once
// Adding that goes on beside the event loop, so that the window repaints and answers
// while a large folder tree is listed.

#include "platform/platform.h"

#include <QTimer>
#include <deque>
#include <functional>

namespace shell {
class Lifetime;
}

namespace sources {

// Jobs run one after another in the order they were added; each is a series of short
// steps. Every turn of the event loop runs steps for about kSliceMs and then gives the
// loop back. When the program ends, the running job and those waiting end with it.
class StepQueue {
  public:
    // Does one short piece of a job; answers false once the job has nothing left.
    using Step = std::function<bool()>;
    using Done = std::function<void()>;

    StepQueue(shell::Lifetime& lifetime, platform::MessageBoxes& messages);
    StepQueue(const StepQueue&) = delete;
    StepQueue& operator=(const StepQueue&) = delete;

    // Queues a job; `done`, when given, runs once it has ended, however it ended. A
    // failure escaping a step is shown as one plain message and ends that job only.
    void add(Step step, Done done = {});
    bool busy() const { return !jobs_.empty(); }
    // Ends the running job and drops the waiting ones; their `done` runs.
    void stop();
    // `idle` runs each time the last job has ended.
    void setIdle(Done idle) { idle_ = std::move(idle); }
    // `turnStarting` runs as each turn begins, within the turn's time.
    void setTurnStarting(Done turnStarting) { turnStarting_ = std::move(turnStarting); }

    static constexpr int kSliceMs = 10;

  private:
    struct Job {
        int id;
        Step step;
        Done done;
    };
    void turn();
    void becameIdle();

    shell::Lifetime& lifetime_;
    platform::MessageBoxes& messages_;
    std::deque<Job> jobs_;
    int nextId_ = 1;
    bool inTurn_ = false;
    QTimer timer_;
    Done idle_;
    Done turnStarting_;
};

} // namespace sources
