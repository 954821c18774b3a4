#include "convert/mp3_result.h"
#include "convert_fixtures.h"

#include <gtest/gtest.h>

using convert::holdsMpegAudioFrame;
using namespace convertfixtures;

namespace {

QByteArray id3Tag(int payloadBytes, char filler = '\xFF') {
    QByteArray tag("ID3\x04\x00\x00", 6);
    for (int shift : {21, 14, 7, 0})
        tag += static_cast<char>((payloadBytes >> shift) & 0x7F);
    return tag + QByteArray(payloadBytes, filler);
}

// One 128 kbit/s, 44.1 kHz MPEG-1 Layer III frame (417 bytes) of silence.
QByteArray silentFrame(const QByteArray& marker = {}) {
    QByteArray frame("\xFF\xFB\x90\x64", 4);
    frame += QByteArray(32, '\0') + marker;
    frame += QByteArray(417 - frame.size(), '\0');
    return frame;
}

QString write(const QByteArray& content) {
    const QString path = testenv::freshFolder() + QStringLiteral("/f.mp3");
    testenv::writeFile(path, content);
    return path;
}

} // namespace

TEST(MpegFrames, HeadersGiveTheirFrameSize) {
    const auto frame = convert::readFrameHeader(silentFrame(), 0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->version, 1);
    EXPECT_EQ(frame->layer, 3);
    EXPECT_EQ(frame->bitrateKbps, 128);
    EXPECT_EQ(frame->sampleRate, 44100);
    EXPECT_EQ(frame->frameBytes, 417);
    EXPECT_FALSE(convert::readFrameHeader(QByteArray("\xFF\xFB\xF0\x64", 4), 0)); // bad bitrate
    EXPECT_FALSE(convert::readFrameHeader(QByteArray("\xFF\xFB\x9C\x64", 4), 0)); // bad rate
    EXPECT_FALSE(convert::readFrameHeader(QByteArray("\xFF\xEB\x90\x64", 4), 0)); // reserved
}

TEST(MpegFrames, FilesFromTheRealToolsHoldAudio) {
    const QString mp3 = makeMp3(testenv::freshFolder(), QStringLiteral("real"));
    ASSERT_FALSE(mp3.isEmpty());
    EXPECT_TRUE(holdsMpegAudioFrame(mp3));
}

TEST(MpegFrames, EmptyTagOnlyAndHeaderOnlyFilesHoldNoAudio) {
    EXPECT_FALSE(holdsMpegAudioFrame(write({})));
    EXPECT_FALSE(holdsMpegAudioFrame(testenv::freshFolder() + QStringLiteral("/missing.mp3")));
    EXPECT_FALSE(holdsMpegAudioFrame(write("not audio at all\n")));
    // A tag whose payload is full of sync-like bytes, and nothing after it.
    EXPECT_FALSE(holdsMpegAudioFrame(write(id3Tag(5000))));
    // A tag followed by nothing but an encoder's Info header frame.
    EXPECT_FALSE(holdsMpegAudioFrame(write(id3Tag(20, 'x') + silentFrame("Info"))));
    // A lone sync word followed by garbage.
    EXPECT_FALSE(holdsMpegAudioFrame(write(QByteArray("\xFF\xFB\x90\x64", 4) + "garbage")));
    // A frame cut short.
    EXPECT_FALSE(holdsMpegAudioFrame(write(silentFrame().left(300))));
}

TEST(MpegFrames, AudioAfterTagsAndHeaderFramesCounts) {
    EXPECT_TRUE(holdsMpegAudioFrame(write(silentFrame())));
    EXPECT_TRUE(holdsMpegAudioFrame(write(id3Tag(5000) + silentFrame("Info") + silentFrame())));
    EXPECT_TRUE(
        holdsMpegAudioFrame(write(silentFrame() + silentFrame() + "TAG" + QByteArray(125, ' '))));
}

TEST(MpegFrames, LengthCountsEveryFrameOfALongFile) {
    // Several blocks' worth of frames, with a tag before them, a stray byte between two
    // and an encoder's header frame: every audio frame counts, wherever a block ends.
    QByteArray frames;
    for (int i = 0; i < 400; ++i)
        frames += silentFrame() + (i == 200 ? QByteArray("x") : QByteArray());
    const QString path = write(id3Tag(5000) + silentFrame("Info") + frames);
    EXPECT_NEAR(convert::inspectMp3(path).seconds, 400 * 1152 / 44100.0, 1e-9);
    EXPECT_EQ(convert::inspectMp3(write(id3Tag(20))).seconds, 0.0);
}
