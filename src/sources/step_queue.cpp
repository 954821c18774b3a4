#include "sources/step_queue.h"
#include "shell/app_context.h"
#include "shell/error_report.h"

#include <QElapsedTimer>

namespace sources {

StepQueue::StepQueue(shell::Lifetime& lifetime, platform::MessageBoxes& messages)
    : lifetime_(lifetime), messages_(messages) {
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    timer_.callOnTimeout([this] { turn(); });
}

void StepQueue::add(Step step, Done done) {
    jobs_.push_back(Job{nextId_++, std::move(step), std::move(done)});
    // A job added from inside a step (a click during a report's message box) waits for
    // the running turn, which goes on with it.
    if (!inTurn_ && !timer_.isActive())
        timer_.start();
}

void StepQueue::stop() {
    if (jobs_.empty())
        return;
    std::deque<Job> ended = std::exchange(jobs_, {});
    for (Job& job : ended)
        if (job.done)
            job.done();
    becameIdle();
}

void StepQueue::turn() {
    inTurn_ = true;
    QElapsedTimer slice;
    slice.start();
    if (turnStarting_)
        shell::runGuarded(messages_, [&] { turnStarting_(); });
    while (!jobs_.empty() && slice.elapsed() < kSliceMs) {
        if (lifetime_.ending()) {
            inTurn_ = false;
            stop();
            return;
        }
        const int id = jobs_.front().id;
        // A copy: a step that stops the queue must not destroy itself while it runs.
        const Step step = jobs_.front().step;
        bool more = false;
        shell::runGuarded(messages_, [&] { more = step(); });
        // The job may have been stopped meanwhile (a modal report lets clicks in).
        if (more || jobs_.empty() || jobs_.front().id != id)
            continue;
        Job finished = std::move(jobs_.front());
        jobs_.pop_front();
        if (finished.done)
            finished.done();
        if (jobs_.empty())
            becameIdle();
    }
    inTurn_ = false;
    if (!jobs_.empty())
        timer_.start();
}

void StepQueue::becameIdle() {
    if (idle_)
        idle_();
}

} // namespace sources
