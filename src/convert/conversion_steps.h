#pragma once
// The pieces of one file's conversion: the ffmpeg arguments, names, and the test of a
// finished file.

#include "platform/platform.h"

#include <QString>
#include <QStringList>

namespace convert {

// ffmpeg's arguments: -protocol_whitelist file -f flac -i <source> -b:a 320k
// -compression_level 9 -c:v copy -f mp3 <converted>: the source is only ever read as
// FLAC, from a plain file.
//
// `tagOptions` go before the output (ffmpegTagOptions), but for a "-metadata" value
// longer than 1024 characters, or a track or disc total that is no short number. A `picture` file,
// when given, is embedded as the front cover in place of any picture of the source's.
QStringList ffmpegArguments(const QString& sourcePath, const QString& convertedPath,
                            const QStringList& tagOptions = {}, const QString& picture = {});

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
