#pragma once
// The rows that folder scans and drops find, handed to the list at a pace it can take.

#include "shell/views.h"

#include <QElapsedTimer>
#include <QStringList>

namespace sources {

// A list view lays out all its rows again after each change, so handing a long list a
// few rows at every turn of the event loop would cost more the longer the list grows.
// A short list takes each row at once; a long one takes them in batches of at least a
// quarter of its length, or of what has waited kLongestWaitMs.
class PacedRows {
  public:
    explicit PacedRows(shell::RowSink& list) : list_(list) {}
    PacedRows(const PacedRows&) = delete;
    PacedRows& operator=(const PacedRows&) = delete;

    void append(const QString& row);
    // Hands on what waits once the batch is due.
    void handOnWhenDue();
    // Hands on everything that waits.
    void flush();

    static constexpr int kShortList = 2000;
    static constexpr int kLongestWaitMs = 500;

  private:
    shell::RowSink& list_;
    QStringList waiting_;
    QElapsedTimer waitingSince_;
};

} // namespace sources
