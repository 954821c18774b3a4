#pragma once
// The options of ondavell-convert that shape the MP3 files beyond the bitrate: tags,
// variable bit rate and album art.

#include "cli/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>

namespace cli {

// -V, --id3, --no-id3v1, --embed-art, --art-size and --no-art, for the parser.
QList<QCommandLineOption> mp3Options();

// Reads them into `options` (the parser has parsed); "" or the usage error.
QString readMp3Options(const QCommandLineParser& parser, Options& options);

} // namespace cli
