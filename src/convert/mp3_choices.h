#pragma once
// How the MP3 files of a run are made beyond the constant bit rate: their tags, lame's
// variable bit rate, and their pictures. The window keeps the defaults.

#include <optional>

namespace convert {

struct Mp3Choices {
    // ID3v2.3 is what every player reads (v2.4 is not), and some read only ID3v1.
    int id3v2Version = 3; // 3 or 4
    bool id3v1 = true;
    std::optional<int> vbrQuality; // lame's -V (0 best to 9), in place of the bit rate
    bool embedFolderArt = false;   // a source without a picture gets its folder's art
    int artSize = 0;               // pictures wider or taller than this are scaled to fit; 0: never
    // ffmpeg decodes and lame encodes once, through a pipe; the window keeps its two
    // encodes (ffmpeg's 320 kbps MP3, then lame's).
    bool encodeOnce = false;

    friend bool operator==(const Mp3Choices&, const Mp3Choices&) = default;
};

} // namespace convert
