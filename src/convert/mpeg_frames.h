#pragma once
// Tells an MP3 file that holds audio from one that only looks like it: encoders that
// fail can leave an empty file, a bare tag, or a header frame without any audio.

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

// How long the MPEG audio of the file plays, in seconds, counted frame by frame (an
// encoder's header frame and tags left out); 0 when it holds none.
double mpegAudioSeconds(const QString& path);

} // namespace convert
