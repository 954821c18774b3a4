#pragma once
// Finished files handed on to be saved in source order within each output folder. Car
// stereos and many players play a folder of a FAT or exFAT card in the order its files
// were made there, so an album must be written track after track whatever -j is. A file
// that ends before an earlier one of its folder waits in the run folder until that one
// is saved or has failed; files of other folders, and files after a failed one, wait
// for nothing. The conversions themselves go on meanwhile.

#include <QHash>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>

namespace cli {

class TrackOrder {
  public:
    using HandOn = std::function<void()>;

    // `ordered` false: every file is handed on as soon as it ends.
    explicit TrackOrder(bool ordered = false) : ordered_(ordered) {}

    // A new batch of files: the output folder of each (anything that tells folders apart),
    // by position from 1.
    void startBatch(QStringList folders);
    // The file at `position` has ended: `handOn` (its save, or nothing for a file without
    // a result) runs now, or once every earlier file of its folder has been handed on.
    void ended(int position, HandOn handOn);
    // The files that have ended and wait for an earlier one.
    int held() const { return int(ended_.size()); }

  private:
    bool ordered_;
    QStringList folders_;
    QHash<QString, std::deque<int>> waiting_; // each folder's positions not yet handed on
    std::map<int, HandOn> ended_;             // by position
};

} // namespace cli
