#include "sources/paced_rows.h"

#include <utility>

namespace sources {

void PacedRows::append(const QString& row) {
    if (waiting_.isEmpty()) {
        if (list_.rowCount() < kShortList) {
            list_.appendRow(row);
            return;
        }
        waitingSince_.start();
    }
    waiting_.push_back(row);
}

void PacedRows::handOnWhenDue() {
    if (waiting_.isEmpty())
        return;
    if (waiting_.size() >= list_.rowCount() / 4 || waitingSince_.hasExpired(kLongestWaitMs))
        flush();
}

void PacedRows::flush() {
    if (waiting_.isEmpty())
        return;
    // Taken first: the list may let events in while it takes them.
    const QStringList rows = std::exchange(waiting_, {});
    list_.appendRows(rows);
}

} // namespace sources
