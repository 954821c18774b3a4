/*
 * startBatch queues each folder's positions in ascending order. ended stores a file's hand-on
 * under its position, then runs hand-ons from the front of that folder's queue for as long as the
 * front one has ended.
 */
#include "cli/track_order.h"

namespace cli {

void TrackOrder::startBatch(QStringList folders) {
    folders_ = std::move(folders);
    waiting_.clear();
    ended_.clear();
    if (!ordered_)
        return;
    for (int position = 1; position <= int(folders_.size()); ++position)
        waiting_[folders_.at(position - 1)].push_back(position);
}

void TrackOrder::ended(int position, HandOn handOn) {
    if (!ordered_) {
        handOn();
        return;
    }
    ended_[position] = std::move(handOn);
    const QString folder = folders_.at(position - 1);
    std::deque<int>& waiting = waiting_[folder];
    // Example: a folder holds positions 1, 2 and 3. Position 2 ends first and waits; when 1 ends,
    // 1 runs and then 2, and 3 is left at the front.
    while (!waiting.empty()) {
        const auto next = ended_.find(waiting.front());
        if (next == ended_.end())
            break;
        const HandOn now = std::move(next->second);
        ended_.erase(next);
        waiting.pop_front();
        now();
    }
    if (waiting.empty())
        waiting_.remove(folder);
}

} // namespace cli
