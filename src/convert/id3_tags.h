#pragma once
// The MP3 file's tags. ffmpeg writes the ID3v2 tag from the FLAC file's comments and
// lame keeps it as it is; what ffmpeg cannot write as players expect is settled here:
// track and disc numbers with their totals ("4/7"), the comment as a COMM frame (ffmpeg
// would make a TXXX frame of it), and an ID3v1 tag at the end (lame writes none, and
// ffmpeg's would hold UTF-8 where readers expect Latin-1).

#include "convert/flac_metadata.h"
#include "convert/mp3_choices.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace convert {

// ffmpeg's output options for the tag of a source with these comments.
QStringList ffmpegTagOptions(const Mp3Choices& choices, const FlacMetadata& metadata);

// Adds the comment frame and the ID3v1 tag the choices ask for to the MP3 file at `path`
// (our own file), through a new file beside it that then takes its place; a source
// without comments gets no ID3v1 tag. Raises shell::Failure when it cannot.
void finishTags(const QString& path, const Mp3Choices& choices, const FlacMetadata& metadata);

// The 128-byte ID3v1.1 tag of these comments, its text in Latin-1.
QByteArray id3v1Tag(const FlacMetadata& metadata);

// The ID3v2 tag `tag` (header and all, version 3 or 4) with a COMM frame holding `comment`
// after its frames.
QByteArray withCommentFrame(const QByteArray& tag, const QString& comment);

} // namespace convert
