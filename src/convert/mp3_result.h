#pragma once
// What a tool's MP3 file turned out to be, read a block at a time: its frames, whether it
// holds audio, how long it plays. Encoders that fail can leave an empty file, a bare tag,
// or a header frame without any audio.

#include <QByteArray>
#include <QString>
#include <optional>

namespace convert {

struct MpegFrameHeader {
    int version = 0; // 1 for MPEG-1, 2 for MPEG-2, 25 for MPEG-2.5
    int layer = 0;   // 1..3
    int bitrateKbps = 0;
    int sampleRate = 0;
    bool mono = false;
    int frameBytes = 0; // header included
};

// The header of an MPEG audio frame at `offset`, when the four bytes there form a
// valid one (free-format and reserved values are refused).
std::optional<MpegFrameHeader> readFrameHeader(const QByteArray& data, qsizetype offset);

// True when the file holds at least one complete MPEG audio frame that carries audio:
// a leading ID3v2 tag is skipped, an encoder's Xing/Info/VBRI header frame does not
// count, and a frame counts only when it is followed by another frame, a trailing tag
// or the end of the file.
bool holdsMpegAudioFrame(const QString& path);

// A finished MP3 file, opened once: whether it is a regular file of its own (no link)
// holding MPEG audio as holdsMpegAudioFrame() tells it, and how long that audio plays
// in seconds, counted frame by frame (an encoder's header frame and tags left out).
struct Mp3Result {
    bool holdsAudio = false;
    double seconds = 0;
};
Mp3Result inspectMp3(const QString& path);

// A cut-off source (a truncated FLAC file) converts into a short file without any tool
// failing: the result is kept, as the bare tools keep it, but a shortfall of more than a
// second, and more than 2 %, of the length its source declares is told ("plays 0.42 s of
// the 5.00 s its source declares; ..."); empty otherwise.
QString shortResultNote(std::optional<double> declaredSeconds, double playedSeconds);

// The source's file name without its last extension, then ".mp3"; a name without a
// dot keeps all of it, and one that is only an extension (".flac") loses its leading
// dots instead ("flac.mp3"), so that the result is not hidden.
QString displayName(const QString& sourcePath);

} // namespace convert
