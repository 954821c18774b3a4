#pragma once
// The pieces of one file's conversion: the ffmpeg arguments, names, and the test of a
// finished file.

#include "platform/platform.h"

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

// The source's file name without its last extension, then ".mp3"; a name without a
// dot keeps all of it, and one that is only an extension (".flac") loses its leading
// dots instead ("flac.mp3"), so that the result is not hidden.
QString displayName(const QString& sourcePath);

// A free path <temporary folder>/vantro<8 digits from 1 to 9>.mp3. The generator is
// re-seeded from the time of day before every digit; a name that exists in any form
// (a dangling link included) is never handed out. Raises shell::Failure when no free
// name turns up after many attempts.
QString drawConvertedFilePath(platform::RandomSource& random, platform::Clock& clock,
                              const QString& temporaryFolder);

// A converted file counts when it is there and holds MPEG audio.
bool isConvertedFile(const QString& path);

} // namespace convert
