#pragma once
// ffmpeg's step: the command that reads the source, for the window's two steps and for
// the terminal's single encode.

#include <QString>
#include <QStringList>

namespace convert {

// ffmpeg's arguments for the window's first step: -protocol_whitelist file -f flac
// -i <source> -vn -map_metadata -1 -b:a 320k -compression_level 9 -id3v2_version 0
// -f mp3 <converted>. The source is only ever read as FLAC, from a plain file. ffmpeg
// writes no tag and no picture: TagLib writes them once the last tool has ended.
QStringList ffmpegArguments(const QString& sourcePath, const QString& convertedPath);

// ffmpeg's arguments to decode the source into a WAV stream on its standard output, for
// lame to encode once: mono stays mono, more channels than two are mixed down to stereo.
QStringList ffmpegDecodeArguments(const QString& sourcePath);

} // namespace convert
