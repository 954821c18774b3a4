#pragma once
// Helpers shared by the conversion tests: stand-in tools, MP3 files made with the
// real tools, and what ffprobe says about them.

#include "support/test_env.h"

#include <QByteArray>
#include <QString>

namespace convertfixtures {

// Writes an executable shell script named `name` into `folder`.
void writeScript(const QString& folder, const QString& name, const QByteArray& body);

// A short MP3 file made by ffmpeg from a generated FLAC file; empty on failure.
QString makeMp3(const QString& folder, const QString& name, double seconds = 1.0);

// The bit rate of the first audio stream in bit/s, per ffprobe; 0 when unreadable.
int audioBitrate(const QString& path);

// ffprobe's value of a format tag, e.g. "title".
QString formatTag(const QString& path, const QString& tag);

// The number of attached pictures (cover art) ffprobe finds.
int attachedPictures(const QString& path);

// The run folders of this process in a temporary folder (full paths).
QStringList runFoldersIn(const QString& temporaryFolder);

// Mean level in dB of a file's audio above `hertz` (three high-pass stages), per ffmpeg;
// NaN when it cannot be measured.
double levelAbove(const QString& path, int hertz);

// Everything in a temporary folder but what the sound system keeps there (pulse-*).
QStringList leftIn(const QString& temporaryFolder);

// Shell words that leave a stand-in tool's last argument (its output file) in $out.
inline constexpr char kLastArgumentToOut[] = "for out; do :; done; ";

QByteArray fileContent(const QString& path);

} // namespace convertfixtures
