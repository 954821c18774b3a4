// The tags of a converted file as the readers players are built on see them: ID3v2.3
// with the totals, the year and the comment where v2.3 readers look, an ID3v1 tag for
// the oldest, and the cover as it was; ID3v2.4 when asked for. Both ways of encoding (the
// window's two encodes, the terminal's one) give the same tags.

#include "convert/conversion_run.h"
#include "convert_fixtures.h"
#include "support/test_env.h"

#include <QImage>
#include <QProcess>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <iostream>

using namespace convertfixtures;

namespace {

// The title mixes accented Latin letters with Cyrillic. UTF-8 readers must show it whole, while
// the Latin-1 ID3v1 tag can hold only the Latin part (see the eyeD3 -1 check).
const QString kTitle = QStringLiteral("Ünïcødé Титул");

// What a reader prints about a file (both streams), in a UTF-8 locale; nothing when the
// reader is not installed, which is said on the test's output.
std::optional<QString> readerSays(const QString& reader, const QStringList& arguments) {
    // A missing reader gives an empty optional rather than a failure, so each `if (const auto said
    // = ...)` block below is simply skipped. The line mimics googletest's own SKIPPED marker, but
    // the test still counts as passed.
    if (QStandardPaths::findExecutable(reader).isEmpty()) {
        std::cout << "[  SKIPPED ] " << reader.toStdString()
                  << " is not installed: its reading is not checked\n";
        return std::nullopt;
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The reader prints in a UTF-8 locale so that the title and "Köln" come out as UTF-8, which
    // fromUtf8 below decodes; in another locale they could be printed as escapes or question
    // marks.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    // Both streams are merged, so a reader's warnings appear in the text that expectLines searches
    // and in its failure message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Standard input is the null device, so a reader that asks for input reads end-of-file at once
    // instead of waiting until the timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(reader, arguments);
    // A reader that takes longer than 60 seconds fails this expectation, but whatever it printed
    // so far is still returned and checked.
    EXPECT_TRUE(process.waitForFinished(60000)) << reader.toStdString();
    return QString::fromUtf8(process.readAll());
}

// Each expected line only has to occur somewhere in the output as a substring, in any order. Each
// missing one fails on its own and prints the whole output, so several gaps show in one run.
void expectLines(const QString& said, const QStringList& lines) {
    for (const QString& line : lines)
        EXPECT_TRUE(said.contains(line)) << line.toStdString() << " in:\n" << said.toStdString();
}

// The members are initialised in declaration order: progress and pointer come before conversion,
// which holds references to them. flac is built from the base fixture's sources folder, which is
// ready by then.
struct TagReaders : ConversionCase {
    RecordingProgress progress;
    RecordingPointer pointer;
    convert::ConversionRun conversion{app.context.platform, app.lifetime, tools, progress, pointer};
    QByteArray cover;
    QString flac = sources + QStringLiteral("/tagged.flac");

    void SetUp() override {
        // The base fixture's setup runs first, since the source folder and the tools that the
        // steps below use come from it.
        ConversionCase::SetUp();
        drawEvenly();
        ASSERT_TRUE(testenv::makeFlac(flac, 1.0, kTitle));
        // The cover is a small solid PNG saved next to the source. Its exact bytes are kept in
        // cover, so a converted file's embedded picture can be compared byte for byte.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString picture = sources + QStringLiteral("/cover.png");
        ASSERT_TRUE(image.save(picture));
        cover = fileContent(picture);
        // --set-tag adds a value rather than replacing one, so TRACKNUMBER is removed first to
        // leave a single "4". TRACKTOTAL and TOTALDISCS are expected to come out as "4/7" and
        // "1/2", and the full DATE is expected to shrink to the year 1999 under ID3v2.3.
        testenv::runTool(
            QStringLiteral("metaflac"),
            {QStringLiteral("--remove-tag=TRACKNUMBER"), QStringLiteral("--set-tag=TRACKNUMBER=4"),
             QStringLiteral("--set-tag=TRACKTOTAL=7"), QStringLiteral("--set-tag=DISCNUMBER=1"),
             QStringLiteral("--set-tag=TOTALDISCS=2"), QStringLiteral("--set-tag=DATE=1999-05-03"),
             QStringLiteral("--set-tag=GENRE=Rock"),
             QStringLiteral("--set-tag=COMMENT=Mastered in Köln"),
             QStringLiteral("--import-picture-from=") + picture, flac});
    }

    // Converts the one FLAC source with the given MP3 choices and returns the single MP3 path, or
    // an empty string when no batch or no file came back; the empty path makes callers'
    // ASSERT_FALSE stop the test. The lambda answers "128 kbps", which audioBitrate checks later
    // as 128000. When note is given it receives the first report entry's note, which is
    // default-constructed if the report has no entries.
    QString convert(const convert::Mp3Choices& choices, QString* note = nullptr) {
        conversion.setMp3Choices(choices);
        QStandardItemModel list;
        list.appendRow(new QStandardItem(flac));
        convert::RunReport report;
        const std::optional<shell::ConvertedBatch> batch = convertToEnd(
            conversion, list, [] { return QStringLiteral("128 kbps"); }, &report);
        EXPECT_TRUE(batch && batch->files.size() == 1);
        if (note)
            *note = report.files.value(0).note;
        return batch && !batch->files.isEmpty() ? batch->files.first().path : QString();
    }
};

// Choices asking for a single encode. A default Mp3Choices is the twice-encoded path, as the
// SCOPED_TRACE labels below show.
convert::Mp3Choices encodingOnce() {
    convert::Mp3Choices choices;
    choices.encodeOnce = true;
    return choices;
}

// A picture drawn by ffmpeg in the format its name ends with.
QByteArray drawPicture(const QString& path) {
    // ffmpeg's lavfi colour source draws one 48x32 frame, and ffmpeg picks the image format from
    // the file name's extension. If drawing fails, the returned content is empty, and the caller
    // asserts that it is not.
    testenv::runTool(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("color=c=teal:s=48x32"), QStringLiteral("-frames:v"),
                      QStringLiteral("1"), path});
    return fileContent(path);
}

} // namespace

TEST_F(TagReaders, Version23WithId3v1ByDefaultAnd24WhenAsked) {
    // Default choices: the first four bytes "ID3" followed by the major version byte 3 mean an
    // ID3v2.3 tag. An ID3v1 tag is the file's last 128 bytes, starting with "TAG".
    const QString mp3 = convert({});
    ASSERT_FALSE(mp3.isEmpty());
    EXPECT_EQ(fileContent(mp3).mid(0, 4), QByteArray("ID3\x03"));
    EXPECT_EQ(fileContent(mp3).right(128).left(3), QByteArray("TAG"));

    // id3v2 reads ID3v2.3 and ID3v1 alone: the totals, the year and the comment are where
    // it looks, and nothing is left in generic TXXX frames.
    EXPECT_EQ(audioBitrate(mp3), 128000);
    // The numbers in brackets after the genre are ID3v1 genre indexes, shown here for Rock.
    if (const auto said = readerSays(QStringLiteral("id3v2"), {QStringLiteral("-l"), mp3})) {
        expectLines(*said, {QStringLiteral("TRCK (Track number/Position in set): 4/7"),
                            QStringLiteral("TPOS (Part of a set): 1/2"),
                            QStringLiteral("TYER (Year): 1999"),
                            QStringLiteral("COMM (Comments): ()[eng]: Mastered in Köln"),
                            QStringLiteral("APIC (Attached picture): ()[, 3]: image/png"),
                            QStringLiteral("id3v1 tag info"), QStringLiteral("Genre: Rock (17)")});
        // No TXXX frame at all means every field in this source landed in a frame of its own.
        EXPECT_FALSE(said->contains(QStringLiteral("TXXX"))) << said->toStdString();
    }
    // eyeD3 is run twice: -2 reads only the ID3v2 tag and -1 only the ID3v1 tag, so each tag is
    // checked apart from the other.
    if (const auto said = readerSays(QStringLiteral("eyeD3"),
                                     {QStringLiteral("--no-color"), QStringLiteral("-2"), mp3}))
        expectLines(*said,
                    {QStringLiteral("ID3 v2.3:"), QStringLiteral("title: ") + kTitle,
                     QStringLiteral("track: 4/7"), QStringLiteral("disc: 1/2"),
                     QStringLiteral("Mastered in Köln"), QStringLiteral("FRONT_COVER Image")});
    // The ID3v1 tag holds what Latin-1 can: the Cyrillic word as question marks.
    if (const auto said = readerSays(QStringLiteral("eyeD3"),
                                     {QStringLiteral("--no-color"), QStringLiteral("-1"), mp3}))
        expectLines(*said, {QStringLiteral("ID3 v1.1:"), QStringLiteral("title: Ünïcødé ?????"),
                            QStringLiteral("track: 4"), QStringLiteral("genre: Rock (id 17)"),
                            QStringLiteral("Mastered in Köln")});
    // mid3v2 is a third, independent reader. It confirms the title in TIT2 and the front cover as
    // APIC.
    if (const auto said = readerSays(QStringLiteral("mid3v2"), {QStringLiteral("-l"), mp3}))
        expectLines(*said, {QStringLiteral("TIT2=") + kTitle, QStringLiteral("TRCK=4/7"),
                            QStringLiteral("TPOS=1/2"), QStringLiteral("TYER=1999"),
                            QStringLiteral("COMM==eng=Mastered in Köln"),
                            QStringLiteral("APIC=cover front")});
    // The same tags are also read back through formatTag, and the embedded picture must equal the
    // PNG bytes saved in SetUp.
    EXPECT_EQ(formatTag(mp3, QStringLiteral("title")), kTitle);
    EXPECT_EQ(formatTag(mp3, QStringLiteral("comment")), QStringLiteral("Mastered in Köln"));
    EXPECT_EQ(testenv::firstPicture(mp3), cover);

    // Asking for ID3v2.4 with ID3v1 turned off: the version byte must be 4 and the last 128 bytes
    // must not start with "TAG".
    convert::Mp3Choices v24;
    v24.id3v2Version = 4;
    v24.id3v1 = false;
    const QString mp3v24 = convert(v24);
    ASSERT_FALSE(mp3v24.isEmpty());
    EXPECT_EQ(fileContent(mp3v24).mid(0, 4), QByteArray("ID3\x04"));
    EXPECT_NE(fileContent(mp3v24).right(128).left(3), QByteArray("TAG"));
    // Under v2.4 the full date survives in TDRC, where v2.3 kept only the year in TYER.
    if (const auto said = readerSays(QStringLiteral("mid3v2"), {QStringLiteral("-l"), mp3v24}))
        expectLines(*said, {QStringLiteral("TIT2=") + kTitle, QStringLiteral("TRCK=4/7"),
                            QStringLiteral("TDRC=1999-05-03"),
                            QStringLiteral("COMM==eng=Mastered in Köln")});
    EXPECT_EQ(formatTag(mp3v24, QStringLiteral("track")), QStringLiteral("4/7"));
    EXPECT_EQ(testenv::firstPicture(mp3v24), cover);
}

TEST_F(TagReaders, EveryFieldReachesTheFrameReadersLookInThroughBothEncodings) {
    // All comments are replaced, so only the fields listed here reach the MP3; the picture block
    // from SetUp is a separate block and stays. ARTIST is set twice with the same value and
    // DESCRIPTION twice with different values. The totals use yet other spellings (TOTALTRACKS,
    // DISCTOTAL), and the date comes as YEAR rather than DATE.
    testenv::runTool(QStringLiteral("metaflac"),
                     {QStringLiteral("--remove-all-tags"),
                      QStringLiteral("--set-tag=TITLE=Song"),
                      QStringLiteral("--set-tag=ARTIST=Artist"),
                      QStringLiteral("--set-tag=ALBUM=Album"),
                      QStringLiteral("--set-tag=ALBUMARTIST=Album Artist"),
                      QStringLiteral("--set-tag=YEAR=1999"),
                      QStringLiteral("--set-tag=ORIGINALDATE=1970-01-02"),
                      QStringLiteral("--set-tag=TRACKNUMBER=4"),
                      QStringLiteral("--set-tag=TOTALTRACKS=7"),
                      QStringLiteral("--set-tag=DISCNUMBER=1"),
                      QStringLiteral("--set-tag=DISCTOTAL=2"),
                      QStringLiteral("--set-tag=GENRE=Jazz"),
                      QStringLiteral("--set-tag=DESCRIPTION=Live"),
                      QStringLiteral("--set-tag=DESCRIPTION=Take 2"),
                      QStringLiteral("--set-tag=ARTIST=Artist"),
                      QStringLiteral("--set-tag=COMPOSER=Composer"),
                      QStringLiteral("--set-tag=LYRICIST=Lyricist"),
                      QStringLiteral("--set-tag=CONDUCTOR=Conductor"),
                      QStringLiteral("--set-tag=BPM=120"),
                      QStringLiteral("--set-tag=COMPILATION=1"),
                      QStringLiteral("--set-tag=ALBUMSORT=Album, The"),
                      QStringLiteral("--set-tag=ARTISTSORT=Artist, The"),
                      QStringLiteral("--set-tag=ALBUMARTISTSORT=Album Artist, The"),
                      QStringLiteral("--set-tag=TITLESORT=Song, The"),
                      QStringLiteral("--set-tag=COMPOSERSORT=Composer, The"),
                      QStringLiteral("--set-tag=LYRICS=La la la"),
                      QStringLiteral("--set-tag=ISRC=USABC9900001"),
                      QStringLiteral("--set-tag=LABEL=Label"),
                      QStringLiteral("--set-tag=REPLAYGAIN_TRACK_GAIN=-6.50 dB"),
                      QStringLiteral("--set-tag=REPLAYGAIN_ALBUM_PEAK=0.99"),
                      QStringLiteral("--set-tag=MUSICBRAINZ_TRACKID=0000-track"),
                      QStringLiteral("--set-tag=MUSICBRAINZ_ALBUMID=0000-album"),
                      QStringLiteral("--set-tag=MOOD=Calm"),
                      QStringLiteral("--set-tag=ENCODER=Lavf"),
                      flac});
    // Both encode paths go through the same checks; SCOPED_TRACE labels each failure with the path
    // it came from.
    for (const convert::Mp3Choices& choices : {convert::Mp3Choices{}, encodingOnce()}) {
        SCOPED_TRACE(choices.encodeOnce ? "encoded once" : "encoded twice");
        const QString mp3 = convert(choices);
        ASSERT_FALSE(mp3.isEmpty());
        EXPECT_EQ(fileContent(mp3).mid(0, 4), QByteArray("ID3\x03"));
        EXPECT_EQ(audioBitrate(mp3), 128000);
        // A field TagLib has no frame for keeps its name in a TXXX frame; what made the
        // FLAC file says nothing of the MP3 file.
        if (const auto said = readerSays(QStringLiteral("mid3v2"), {QStringLiteral("-l"), mp3})) {
            // Expected mappings: the two descriptions are joined with a newline into one COMM
            // frame, and ORIGINALDATE becomes the year in TORY. The MusicBrainz track id goes into
            // a UFID frame, while fields with no frame of their own keep their names in TXXX
            // frames.
            expectLines(*said, {QStringLiteral("TIT2=Song"),
                                QStringLiteral("TPE1=Artist"),
                                QStringLiteral("TALB=Album"),
                                QStringLiteral("TPE2=Album Artist"),
                                QStringLiteral("TYER=1999"),
                                QStringLiteral("TORY=1970"),
                                QStringLiteral("TRCK=4/7"),
                                QStringLiteral("TPOS=1/2"),
                                QStringLiteral("TCON=Jazz"),
                                QStringLiteral("COMM==eng=Live\nTake 2"),
                                QStringLiteral("TCOM=Composer"),
                                QStringLiteral("TEXT=Lyricist"),
                                QStringLiteral("TPE3=Conductor"),
                                QStringLiteral("TBPM=120"),
                                QStringLiteral("TCMP=1"),
                                QStringLiteral("TSOA=Album, The"),
                                QStringLiteral("TSOP=Artist, The"),
                                QStringLiteral("TSO2=Album Artist, The"),
                                QStringLiteral("TSOT=Song, The"),
                                QStringLiteral("TSOC=Composer, The"),
                                QStringLiteral("USLT=LYRICS=eng=La la la"),
                                QStringLiteral("TSRC=USABC9900001"),
                                QStringLiteral("TPUB=Label"),
                                QStringLiteral("TXXX=REPLAYGAIN_TRACK_GAIN=-6.50 dB"),
                                QStringLiteral("TXXX=REPLAYGAIN_ALBUM_PEAK=0.99"),
                                QStringLiteral("UFID=http://musicbrainz.org=b'0000-track'"),
                                QStringLiteral("TXXX=MUSICBRAINZ ALBUM ID=0000-album"),
                                QStringLiteral("TXXX=MOOD=Calm")});
            // ENCODER described the FLAC file, so it must not be copied. The duplicate ARTIST must
            // appear once, not joined as "Artist/Artist", and no total may be left behind under
            // its FLAC name.
            EXPECT_FALSE(said->contains(QStringLiteral("Lavf"))) << said->toStdString();
            EXPECT_FALSE(said->contains(QStringLiteral("Artist/Artist"))) << said->toStdString();
            EXPECT_FALSE(said->contains(QStringLiteral("TOTAL"))) << said->toStdString();
        }
        // id3v2 knows ID3v2.3's own frames by name.
        if (const auto said = readerSays(QStringLiteral("id3v2"), {QStringLiteral("-l"), mp3}))
            expectLines(*said,
                        {QStringLiteral("TYER (Year): 1999"),
                         QStringLiteral("TORY (Original release year): 1970"),
                         QStringLiteral("TBPM (BPM (beats per minute)): 120"),
                         QStringLiteral("USLT (Unsynchronized lyric/text transcription): "
                                        "(LYRICS)[eng]: La la la"),
                         QStringLiteral("TCMP"), QStringLiteral("TSOP"), QStringLiteral("TSO2"),
                         QStringLiteral("id3v1 tag info"), QStringLiteral("Genre: Jazz (8)")});
    }

    // A source without any comments gets no ID3v1 tag: it would be empty.
    testenv::runTool(QStringLiteral("metaflac"), {QStringLiteral("--remove-all-tags"), flac});
    // With every comment removed there is nothing for ID3v1 to hold, so no "TAG" block may end the
    // file.
    const QString bare = convert(encodingOnce());
    ASSERT_FALSE(bare.isEmpty());
    EXPECT_NE(fileContent(bare).right(128).left(3), QByteArray("TAG"));
}

// Each cover format replaces the FLAC's picture and is converted through both encode paths. Every
// result must hold exactly one picture with the drawn bytes.
TEST_F(TagReaders, CoversGoInByteForByteAndOneThatCannotIsNamed) {
    for (const QString& format :
         {QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("gif")}) {
        SCOPED_TRACE(format.toStdString());
        const QString picture = sources + QStringLiteral("/cover.") + format;
        const QByteArray bytes = drawPicture(picture);
        ASSERT_FALSE(bytes.isEmpty());
        // Earlier PICTURE blocks are removed before the import, so each pass holds exactly one
        // picture and the count of 1 checks that nothing is duplicated.
        testenv::runTool(
            QStringLiteral("metaflac"),
            {QStringLiteral("--remove"), QStringLiteral("--block-type=PICTURE"), flac});
        testenv::runTool(QStringLiteral("metaflac"),
                         {QStringLiteral("--import-picture-from=") + picture, flac});
        for (const convert::Mp3Choices& choices : {convert::Mp3Choices{}, encodingOnce()}) {
            const QString mp3 = convert(choices);
            EXPECT_EQ(attachedPictures(mp3), 1);
            EXPECT_EQ(testenv::firstPicture(mp3), bytes);
        }
    }

    // An AVIF picture (here only its first bytes) has no place in an ID3 tag players read.
    const QString avif = sources + QStringLiteral("/cover.avif");
    // The explicit length of 12 is needed because the literal starts with NUL bytes, which would
    // end a length-less construction at once. Sixty-four zero bytes follow.
    testenv::writeFile(avif, QByteArray("\0\0\0\x1c"
                                        "ftypavif",
                                        12) +
                                 QByteArray(64, '\0'));
    testenv::runTool(QStringLiteral("metaflac"),
                     {QStringLiteral("--remove"), QStringLiteral("--block-type=PICTURE"), flac});
    // The picture is imported with a full metaflac specification
    // (type|MIME|description|widthxheightxdepth|file). This states the MIME type and size itself,
    // so the picture is typed image/avif as a front cover.
    testenv::runTool(
        QStringLiteral("metaflac"),
        {QStringLiteral("--import-picture-from=3|image/avif||48x32x24|") + avif, flac});
    // On both paths the conversion still succeeds with the title intact, drops the picture, and
    // names the MIME type in the file's note.
    for (const convert::Mp3Choices& choices : {convert::Mp3Choices{}, encodingOnce()}) {
        QString note;
        const QString mp3 = convert(choices, &note);
        ASSERT_FALSE(mp3.isEmpty());
        EXPECT_EQ(attachedPictures(mp3), 0);
        EXPECT_EQ(formatTag(mp3, QStringLiteral("title")), kTitle);
        EXPECT_TRUE(note.contains(QStringLiteral("image/avif"))) << note.toStdString();
    }
}
