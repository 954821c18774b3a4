#include "cli/command_line.h"

namespace cli {

QString helpText() {
    return QStringLiteral(R"(NAME
    ondavell-convert - convert FLAC files to MP3 files from a terminal

SYNOPSIS
    ondavell-convert [-b KBPS] [-o FOLDER] [-r [--flat]] [-u] [-j N] [-q] PATH...
    ondavell-convert [OPTION]... --files-from FILE [-0] [PATH]...

DESCRIPTION
    Converts every FLAC file given as Ondavell's "Start Converting" does: ffmpeg turns
    each file into an MP3 file inside a private run folder in $TEMP (or in the system's
    temporary folder), and lame re-encodes it at the chosen bitrate. ffmpeg and lame
    are the ones in the program's own folder. A file that gives no MP3 audio is left
    out, with one line naming it and the reason.

    Each result is saved into the output folder as soon as it has converted, as "Save
    Results" saves: under the source's name with ".mp3", replacing a file of that name
    that was there before; a later result of a name this run already wrote in the same
    folder goes to "name (2).mp3", numbered in source order; a read-only file and the
    run's own sources are left alone. The run folder holds only the files in flight.

    Files given by name go into the output folder itself. With -r, every file found
    in a folder tree is saved at its path relative to that folder
    (FOLDER/Artist/Album/01 - Intro.mp3), folders made as needed. A folder given
    without -r is skipped with a message, and the exit status is then 1.

OPTIONS
    -b, --bitrate KBPS
        The MP3 bitrate: one of 8 16 24 32 40 48 56 64 80 96 112 128 144 160 192 224
        256 320, as a number ("192") or as Ondavell shows it ("192 kbps"). Default:
        128.

    -o, --output FOLDER
        The folder the results are saved into; it must exist. Default: the current
        folder.

    -r, --recursive
        Convert every FLAC file of each folder tree given, as "Add All FLAC File(s) In
        Folder" finds them: "*.flac" files folder by folder, level by level, each folder
        in natural name order; names starting with "~" and hidden folders are left out.

    --flat
        With -r, save every result in the output folder itself, not in the source's
        subfolder.

    -u, --update
        Skip a source whose target file exists and is not older than the source (as
        "cp -u" does). Skipped files are counted, not converted.

    -j, --jobs N
        Convert N files at once (1 to 256). Default: the number of processors the
        program may use. The results are the same whatever N is.

    -V N  A variable bitrate of lame's quality N (0 best to 9) instead of -b.
    --id3 2.3|2.4  The ID3v2 version of the tags (default 2.3: every player reads it).
    --no-id3v1  No ID3v1 tag at the end of each file (by default there is one).
    --embed-art  A source without a picture gets its folder's cover.jpg (folder...).
    --art-size N  Pictures wider or taller than N pixels are scaled down to fit.
    --no-art  With -r, no cover.jpg (folder, front ...) copied beside the MP3 files.

    --files-from FILE
        Also convert the files named in FILE, one per line ("-" reads standard
        input). Relative names are taken from the current folder and, as with -r,
        keep their folders under the output folder (unless --flat, or the name
        leads out of the current folder); absolute names go to the output folder
        itself.

    -0, --null
        The names in the --files-from list end with a NUL character, not a line
        break, as "find -print0" writes them.

    --safe-names
        Names that FAT, exFAT and NTFS take (as on an output folder on one of them).

    -q, --quiet
        No progress lines and no summary. Files that give no result and errors are
        still reported.

    -h, --help
        Show this text.

    --version
        Show the version.

    Progress goes to standard error: one line per file with its position
    ("[3/12] Track 3.flac"), redrawn in place on a terminal, then a summary:
    "52 converted, 3 skipped, 1 failed into out/ in 32.7 s".

EXIT STATUS
    0    every file converted and saved (or skipped by -u)
    1    some file gave no result or was not saved, a folder or a name was skipped,
         or no FLAC file was found
    2    usage error: an unknown option, a bad bitrate or number of jobs, no input,
         an output folder that does not exist or is not a folder
    129, 130, 143
         ended by SIGHUP, SIGINT or SIGTERM: the running tools are ended and the files
         in flight are removed; what was saved stays

EXAMPLES
    Convert two files at 192 kbps into the current folder:
        ondavell-convert -b 192 "01 Intro.flac" "02 Theme.flac"

    Convert a whole music library, keeping its folders, then again later converting
    only what is new:
        ondavell-convert -r -o ~/Music/mp3 ~/Music/flac
        ondavell-convert -r -u -o ~/Music/mp3 ~/Music/flac

    Convert what find selects, keeping the folders:
        cd ~/Music/flac && find . -name '*.flac' -newer stamp -print0 |
            ondavell-convert --files-from - -0 -o ~/Music/new
)");
}

} // namespace cli
