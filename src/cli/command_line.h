#pragma once
// The command line of ondavell-convert: options, their checks and the help text.

#include "convert/mp3_choices.h"

#include <QString>
#include <QStringList>

namespace cli {

inline const QString kProgramName = QStringLiteral("ondavell-convert");
// Without -b: the window's choice is never read, so a script's output does not change
// with a click in the window.
inline const QString kDefaultBitrate = QStringLiteral("128 kbps");

struct Options {
    QString bitrate;      // one of the bitrate entries, such as "192 kbps"
    QString outputFolder; // a folder, or nothing yet (it is made)
    bool recurse = false;
    bool flat = false;       // with -r: every result in the output folder itself
    bool update = false;     // skip a source whose target is up to date (see Mirror)
    bool deleteGone = false; // with -r: remove the targets of sources no longer selected
    bool list = false;       // print each source and its target, convert nothing
    bool quiet = false;
    int jobs = 1;      // files converted at once
    QString filesFrom; // a list of names to read ("-" for standard input), or ""
    bool nulSeparated = false;
    bool withTargets = false; // the list holds --list records: a source and its target
    // Names that FAT, exFAT and NTFS take, whatever holds the output folder.
    bool safeNames = false;
    QStringList paths;

    // How the MP3 files are made beyond the bitrate, and the album art beside them.
    convert::Mp3Choices mp3;
    bool copyArt = true; // with -r: a folder's art files beside its MP3 files
};

// What a target is made with, as the manifest records it: every option that changes a
// target's bytes adds its word here, so that -u remakes targets made otherwise.
QString targetSettings(const Options& options);

struct CommandLine {
    enum class Action { Convert, Help, Version, UsageError };
    Action action = Action::UsageError;
    Options options;
    QString error; // one line, for a usage error
};

// The entry text for a bitrate given as a number ("192") or as the entry itself
// ("192 kbps", letter case and spaces aside); "" when it is none of the entries.
QString bitrateEntry(const QString& given);

// The number of processors this process may run on (its affinity), at least 1.
int usableProcessors();

// Reads the arguments, the program's name first. Without -b the bitrate is
// kDefaultBitrate, without -o the output folder is the current folder, without -j the
// jobs are usableProcessors().
CommandLine parseCommandLine(const QStringList& arguments);

QString helpText();
QString versionText();

} // namespace cli
