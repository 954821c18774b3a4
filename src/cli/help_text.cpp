#include "cli/command_line.h"

namespace cli {

QString helpText() {
    return QStringLiteral(R"(NAME
    ondavell-convert - convert FLAC files to MP3 files from a terminal

SYNOPSIS
    ondavell-convert [-b KBPS] [-o FOLDER] [-r] [-q] PATH...

DESCRIPTION
    Converts every FLAC file given as Ondavell's "Start Converting" does: ffmpeg turns
    each file into an MP3 file inside a private run folder in $TEMP (or in the system's
    temporary folder), and lame re-encodes it at the chosen bitrate. ffmpeg and lame
    are the ones in the program's own folder. A file that gives no MP3 audio is left
    out, with one line naming it and the reason.

    The results are then saved into the output folder as "Save Results" saves them:
    under the source's name with ".mp3", replacing a file of that name that was there
    before; a later result of a name this run already wrote goes to "name (2).mp3"; a
    read-only file is left alone. The run folder is removed at the end.

    Files given by name are converted whatever their name. A folder given without -r
    is skipped with a message, and the exit status is then 1.

OPTIONS
    -b, --bitrate KBPS
        The MP3 bitrate: one of 8 16 24 32 40 48 56 64 80 96 112 128 144 160 192 224
        256 320, as a number ("192") or as Ondavell shows it ("192 kbps"). Default:
        the bitrate last chosen in Ondavell, else 128.

    -o, --output FOLDER
        The folder the results are saved into; it must exist. Default: the current
        folder.

    -r, --recursive
        Convert every FLAC file of each folder tree given, as "Add All FLAC File(s) In
        Folder" finds them: "*.flac" files folder by folder, level by level, each folder
        in natural name order; names starting with "~" and hidden folders are left out.

    -q, --quiet
        No progress lines. Files that give no result and errors are still reported.

    -h, --help
        Show this text.

    --version
        Show the version.

    Progress goes to standard error: one line per file with its position
    ("[3/12] Track 3.flac"), redrawn in place on a terminal.

EXIT STATUS
    0    every file converted and saved
    1    some file gave no result or was not saved, a folder was skipped, or no FLAC
         file was found
    2    usage error: an unknown option, a bad bitrate, no input, an output folder that
         does not exist
    129, 130, 143
         ended by SIGHUP, SIGINT or SIGTERM: the running tool is ended and the run's
         files are removed; nothing more is saved

EXAMPLES
    Convert two files at 192 kbps into the current folder:
        ondavell-convert -b 192 "01 Intro.flac" "02 Theme.flac"

    Convert a whole music tree into one folder, without progress lines:
        ondavell-convert -r -q -o ~/Music/mp3 ~/Music/flac
)");
}

} // namespace cli
