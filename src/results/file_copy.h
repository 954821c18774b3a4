#pragma once
// Copying a converted file into the output folder.

#include "shell/failure.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <sys/types.h>

namespace results {

// A target that is left alone on purpose (it is write-protected, or it is one of the
// run's own sources): nothing was tried.
class TargetKeptBack : public shell::Failure {
  public:
    explicit TargetKeptBack(const QString& why = QStringLiteral("Permission denied"))
        : Failure(why) {}
};

// Copies `source` to `target`, replacing a file already there. The copy is written to
// a temporary file beside the target and renamed into place, so a copy that fails
// leaves no partial file and leaves an existing target untouched. A target without
// its owner's write permission, or one the user may not write, is not replaced
// (TargetKeptBack, "Permission denied"), whoever runs the program. The copy takes the
// mode of the file it replaces only when that is a regular file of the user's (a link
// is not followed); otherwise the user's default; either way without the read
// permissions `source` lacks. Raises shell::Failure with the
// system's reason when the copy cannot be made.
void copyFileReplacing(const QString& source, const QString& target);
// The same into the open folder `folder` under `name`: no link on the way to the folder
// is followed again, and the length of the folder's path does not matter. Part files
// that saves which were killed left in the folder are removed first.
void copyFileReplacingAt(const QString& source, int folder, const QString& name);
// The same from the open file `source` (read from its start), which may have left its
// folder already.
void copyOpenFileReplacingAt(int source, int folder, const QString& name);

// A path as the system takes it (the bytes QFile::encodeName gives), made without a
// copy on the heap for the plain ASCII paths most are: a look at a whole library makes
// one for each of its files.
class SystemName {
  public:
    explicit SystemName(const QString& path);
    const char* data() const { return encoded_.isNull() ? plain_ : encoded_.constData(); }

  private:
    char plain_[256];
    QByteArray encoded_;
};

// One look at a source: what is at its name and, for a link, the file it leads to (the
// file a tool reads). A plain file is looked at once.
struct SourceLook {
    bool named = false;    // something is at the name
    bool isLink = false;   // and it is a link
    bool reached = false;  // the file the name leads to is there
    struct stat status {}; // of the file the name leads to, when reached
    dev_t namedDevice = 0;
    ino_t namedInode = 0;
    static SourceLook at(const QString& path);
};

// The files a run was converted from, as the file system knows them (device and
// inode), so that no save ever writes over one of them whatever path names it.
class SourceFiles {
  public:
    explicit SourceFiles(const QStringList& paths = {});
    // One more source.
    void add(const QString& path) { add(SourceLook::at(path)); }
    void add(const SourceLook& look);
    // True when `target` is one of the sources: the same file, or a link that is.
    bool includes(const QString& target) const;
    bool includesAt(int folder, const QString& name) const;

  private:
    struct Identity {
        dev_t device;
        ino_t inode;
    };
    QList<Identity> identities_;
};

} // namespace results
