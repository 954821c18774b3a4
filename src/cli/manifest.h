#pragma once
// The mirror's memory: one hidden file in the output folder recording, for each target
// the terminal converter saved there, the source it came from, both files as they were
// then, and the settings it was made with. `-u` trusts a target only while all of
// these still hold; `--delete` removes only targets still as they were saved.
//
// Each save appends one line to a journal beside the manifest (one write, so a crash
// loses at most the line in flight); the end of a run folds the journal into the
// manifest, written to a temporary file and renamed over it. Runs sharing the folder
// (shards of one library) take a lock on the folder around both.

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

namespace cli {

inline const QString kManifestName = QStringLiteral(".ondavell-manifest");
inline const QString kJournalName = QStringLiteral(".ondavell-manifest.journal");

// A regular file's size and modification time (nanoseconds), as lstat gives them.
struct FileStamp {
    qint64 size = -1;
    qint64 modified = 0;
    bool operator==(const FileStamp&) const = default;
    // None for anything but a regular file (a link, a folder, a FIFO) or nothing at all.
    static std::optional<FileStamp> of(const QString& path);
};

struct ManifestEntry {
    QString source; // the source's path below its tree, or as it was named
    FileStamp sourceStamp;
    FileStamp targetStamp;
    QString settings; // what the target was made with (bitrate, tags)
};

class Manifest {
  public:
    // The entries of `outputFolder`'s manifest and of any journal left beside it (the
    // journal's lines are the later ones). Reads nothing when `load` is false: a run
    // that neither skips nor deletes only adds lines.
    Manifest(QString outputFolder, bool load);

    // True when the folder had a manifest or a journal.
    bool found() const { return found_; }
    // The entry of a target, by its path below the output folder.
    const ManifestEntry* find(const QString& target) const;
    const QHash<QString, ManifestEntry>& entries() const { return entries_; }

    // Notes a target saved (or taken as it is) in the journal, and among the entries
    // when `keep` is true (a run that holds every entry would grow with the library).
    // Raises shell::Failure.
    void record(const QString& target, const ManifestEntry& entry, bool keep = false);
    // Folds the journal into the manifest, leaving out the targets in `dropped`.
    // Raises shell::Failure.
    void compact(const QSet<QString>& dropped = {});

  private:
    QString outputFolder_;
    QHash<QString, ManifestEntry> entries_;
    bool found_ = false;
};

// A field of a line: backslash, tab, carriage return and line feed escaped, so that a
// name of any characters stays one field of one line.
QString escapedField(const QString& field);
QString unescapedField(const QString& field);

} // namespace cli
