#pragma once
// The sources of a terminal run, in the order given: files named one by one, the FLAC
// files of folder trees (-r) and the names of a list (--files-from), each with the
// folder it keeps below the output folder.

#include "cli/command_line.h"
#include "cli/target_plan.h"

#include <QList>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace sources {
class FlacTreeScan;
}

namespace cli {

// Hears each name that is passed over, shown as it may be printed, and why.
using PassedOver = std::function<void(const QString& shown, const QString& reason)>;

// The entries of the --files-from list (none without one): names, or with
// --with-targets records. A list that cannot be read is passed over; `failed` hears of
// an entry longer than the system's path limit (the rest of the list is not read).
QStringList readListEntries(const Options& options, const PassedOver& passedOver,
                            const PassedOver& failed);

// The sources one at a time, a folder tree read one folder at a time, so that a library
// of any size streams through in the same memory. `listed` is what readListEntries gave.
class SourceStream {
  public:
    // `failed` hears each name that cannot be converted at all: a path longer than the
    // system takes.
    SourceStream(const Options& options, const QStringList& listed, PassedOver passedOver,
                 PassedOver failed);
    ~SourceStream();
    SourceStream(const SourceStream&) = delete;
    SourceStream& operator=(const SourceStream&) = delete;

    std::optional<Source> next();

  private:
    void addNamed(const QString& path, const QString& keptFolder, const QString& key = {},
                  const QString& fixedTarget = {});
    void addListEntry(const QString& entry);
    void addRecord(const QString& record);
    void startTree(const QString& root);
    void takeFromTree(const QString& file);
    void addFile(Source source);
    void failTooLong(const QString& path);
    void passOverOthersLink(const QString& path);
    void passOverTooDeep(const QString& folder);

    const Options& options_;
    const QStringList& listed_;
    PassedOver passedOver_;
    PassedOver failed_;
    qsizetype nextPath_ = 0;
    qsizetype nextListed_ = 0;
    std::deque<Source> ready_;
    std::unique_ptr<sources::FlacTreeScan> tree_;
    QString treeRoot_;   // with a trailing '/'
    QString lastFolder_; // of the last file taken from the tree, and what it keeps below
    QString lastBelow_;
};

} // namespace cli
