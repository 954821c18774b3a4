/*
 * Gives the program's short usage text as one fixed string.
 */
#include "cli/command_line.h"

namespace cli {

// A short usage, at most 30 lines (an option's line goes in the list, in the manual's
// order): the whole story is the manual page's.
QString helpText() {
    // The raw literal keeps its line breaks exactly as written, with no newline before "Usage" and
    // one after the last line. The text is 27 lines: 4 of usage, 20 options, and 3 closing lines.
    // That leaves room for three more single-line options within the 30 lines the comment above
    // allows.
    return QStringLiteral(R"(Usage: ondavell-convert [OPTION]... PATH...
       ondavell-convert [OPTION]... --files-from FILE [-0] [PATH]...
Convert FLAC files to MP3 files with ffmpeg and lame, as Ondavell does.

  -b, --bitrate KBPS   8 to 320 kbps (default 128)
  -V, --vbr N          lame's variable bitrate of quality N (0 best to 9) instead of -b
      --id3 2.3|2.4    the tags' ID3v2 version (default 2.3: every player reads it)
      --no-id3v1       no ID3v1 tag at the end of each file
  -o, --output FOLDER  save into FOLDER, made when missing (default: here)
  -r, --recursive      convert the FLAC files of folder trees, keeping their folders
      --flat           with -r, save every result in the output folder itself
      --no-art         with -r, copy no cover.jpg (folder, front...) beside the MP3s
      --embed-art      give a source without a picture its folder's cover
      --art-size N     scale pictures larger than N pixels down to N
  -u, --update         convert only what is new or changed since the last run
      --delete         with -r, remove the results of sources that are gone
  -j, --jobs N         convert N files at once (default: every processor)
      --files-from FILE  also convert the names in FILE ("-": standard input)
      --with-targets   FILE holds --list records: each source with its target
      --list           print each source and its target (-0: NUL), convert nothing
  -0, --null           names end with NUL, not a line break
      --safe-names     names that FAT, exFAT and NTFS take, wherever the output is
  -q, --quiet          no progress lines and no summary
  -h, --help           show this text (--version: the version)
Exit status: 0 all converted, 1 some file failed or was skipped, 2 usage error.
Example: ondavell-convert -r -u --delete -V 2 --embed-art --art-size 500 -o OUT LIB
Full manual: man ondavell-convert
)");
}

} // namespace cli
