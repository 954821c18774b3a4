#pragma once
// The mirror's memory: one hidden file in the output folder recording, for each target
// the terminal converter saved there, the source it came from, both files as they were
// then, and the settings it was made with. `-u` trusts a target only while all of
// these still hold; `--delete` removes only targets still as they were saved.
//
// Each save appends one line to a journal beside the manifest (one write, so a crash
// loses at most the line in flight); the end of a run folds the journal into the
// manifest, written to a file of a fresh name and renamed over it. Runs sharing the
// folder (shards of one library) take the lock beside it (bookkeeping_file.h) around
// both. Only regular files of the user's own are read or written.

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <sys/stat.h>

namespace cli {

inline const QString kManifestName = QStringLiteral(".ondavell-manifest");
inline const QString kJournalName = QStringLiteral(".ondavell-manifest.journal");

// A regular file's size and modification time (nanoseconds).
struct FileStamp {
    qint64 size = -1;
    qint64 modified = 0;
    bool operator==(const FileStamp&) const = default;
    // As lstat gives them: none for anything but a regular file (a link, a folder, a
    // FIFO) or nothing at all.
    static std::optional<FileStamp> of(const QString& path);
    // The file a path leads to, links followed (as opening it reads it).
    static std::optional<FileStamp> reached(const QString& path);
    // The name `name` in the open folder `folder`, as `of` takes a path.
    static std::optional<FileStamp> at(int folder, const QString& name);
    // From a status already taken: none for anything but a regular file.
    static std::optional<FileStamp> ofRegular(const struct stat& status);
    static FileStamp fromStatus(qint64 size, qint64 seconds, qint64 nanoseconds) {
        return {size, seconds * 1000000000 + nanoseconds};
    }
};

struct ManifestEntry {
    QString source; // the source's path below its library, or as it was named
    FileStamp sourceStamp;
    FileStamp targetStamp;
    QString settings; // what the target was made with (bitrate, tags)
    // The library (the folder the source's path is below) the program saved the target
    // for; "" for a target it only took in (one a manifest of an earlier version lists,
    // one the date rule passed, one of a source named by its absolute path): --delete
    // never removes those.
    QString library = {};
    // The folder picture put into the target, and its stamp; "" for none.
    QString picture = {};
    FileStamp pictureStamp = {};
    QString target = {}; // its path below the output folder, as saved
};

class Manifest {
  public:
    // What two targets share when the output folder takes them for the same file (the
    // name rule's key: letter case folded on FAT, exFAT and NTFS).
    using TargetKey = std::function<QString(const QString& target)>;
    // Hears a line to show: a bookkeeping file refused, what a run waits for.
    using Told = std::function<void(const QString& line)>;

    // The entries of `outputFolder`'s manifest and of any journal left beside it (the
    // journal's lines are the later ones), by the key of their targets. Reads nothing
    // when `load` is false: a run that neither skips nor deletes only adds lines.
    // `refused` hears each bookkeeping file that is not the user's own regular file.
    Manifest(QString outputFolder, bool load, TargetKey key, Told refused, Told waiting);

    // True when the folder had a manifest or a journal (even one refused).
    bool found() const { return found_; }
    // The entry of a target, by its path below the output folder.
    const ManifestEntry* find(const QString& target) const;
    // By the key of their targets.
    const QHash<QString, ManifestEntry>& entries() const { return entries_; }
    QString keyOf(const QString& target) const { return key_(target); }

    // Notes a target saved (or taken as it is) in the journal, and among the entries
    // when `keep` is true (a run that holds every entry would grow with the library).
    // Raises shell::Failure, or WaitInterrupted.
    void record(const QString& target, const ManifestEntry& entry, bool keep = false);
    // Folds the journal into the manifest, leaving out the targets whose keys are in
    // `dropped`. Raises shell::Failure, or WaitInterrupted.
    void compact(const QSet<QString>& dropped = {});

  private:
    int readLines(int folder, const QString& name, QHash<QString, ManifestEntry>& entries);
    bool appendToJournal(const QByteArray& line);
    void hold(const QByteArray& line);
    void writeHeld();
    void removeLeftRewrites(int folder) const;
    QString shown(const QString& name) const;

    QString outputFolder_;
    TargetKey key_;
    Told refused_;
    Told waiting_;
    QHash<QString, ManifestEntry> entries_;
    QSet<QString> toldRefused_; // the names of the files refused so far
    bool found_ = false;
    // Set once the output folder's device refuses to extend the journal.
    bool appendRefused_ = false;
    static constexpr int kHeldLines = 32;
    QByteArray held_;
    int heldLines_ = 0;
};

// A field of a line: backslash, tab, carriage return and line feed escaped, so that a
// name of any characters stays one field of one line.
QString escapedField(const QString& field);
QString unescapedField(const QString& field);

} // namespace cli
