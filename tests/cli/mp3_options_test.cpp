// ondavell-convert's variable bitrate and album art, with the real tools: what lame makes
// of -V, and the pictures beside and inside the MP3 files of a tree.

#include "cli/command_line.h"
#include "convert_program.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Each test gets its own source folder `tree` and output folder `out` from testenv::freshFolder,
// made when the fixture is constructed; convert() keeps the last run's standard error in `errors`
// so a failed assertion can print it.
struct Mp3Options : clitest::ConvertProgram {
    QString tree = testenv::freshFolder(QStringLiteral("tree"));
    QString out = testenv::freshFolder(QStringLiteral("out"));
    QString errors; // what the last run wrote on standard error

    // ondavell-convert -q with these arguments; its exit status.
    int convert(const QStringList& arguments) {
        // -q goes in front of the caller's arguments, so every run through this helper is quiet.
        const clitest::Outcome outcome = run(QStringList{QStringLiteral("-q")} + arguments);
        // The lines are joined with newlines into one string, so contains() can look for a message
        // on any of them.
        errors = outcome.errorLines.join(QLatin1Char('\n'));
        return outcome.exitCode;
    }

    // A picture of this size drawn into `path`; its bytes.
    static QByteArray drawPicture(const QString& path, int width, int height) {
        // The image is filled with a single colour; with no format given, QImage::save picks one
        // from the path's suffix, so cover.JPG becomes a JPEG and Folder.png a PNG.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkMagenta);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        // The bytes are read back from disk, so later comparisons are against exactly what the
        // image writer produced.
        return content(path);
    }

    static QByteArray content(const QString& path) {
        QFile file(path);
        // A missing or unreadable file gives an empty array, so a comparison against it fails
        // instead of aborting the test.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Bytes that do not decode give a null image, whose size is 0 by 0.
    static QSize sizeOf(const QByteArray& picture) { return QImage::fromData(picture).size(); }
};

// The first MPEG audio frame after the ID3v2 tag: lame's Xing or Info frame.
QByteArray firstFrame(const QByteArray& mp3) {
    // Without an ID3v2 tag the first frame is looked for at the file's first byte.
    qsizetype at = 0;
    if (mp3.startsWith("ID3")) {
        // The ID3v2 header is 10 bytes long, and bytes 6 to 9 hold the tag size as a syncsafe
        // integer of seven bits per byte, most significant first. For example, bytes 00 00 02 01
        // give 2<<7 + 1 = 257, so the frame starts at 267.
        at = 10;
        for (int i = 6; i < 10; ++i)
            at += qsizetype(quint8(mp3.at(i)) & 0x7F) << (7 * (9 - i));
    }
    // mid() stops at the end of the array, so a short file gives fewer than 400 bytes rather than
    // failing.
    return mp3.mid(at, 400);
}

} // namespace

// Only the parser is exercised here: the defaults, many options at once, and values it must
// refuse.
TEST(CommandLine, VariableBitrateTagsAndArtOptions) {
    // The program name goes first and an input file last, so each call is a complete command line
    // in which only the options under test vary.
    const auto parse = [](QStringList arguments) {
        arguments.prepend(QStringLiteral("ondavell-convert"));
        arguments << QStringLiteral("a.flac");
        return cli::parseCommandLine(arguments);
    };
    const cli::Options plain = parse({}).options;
    convert::Mp3Choices encodedOnce;
    encodedOnce.encodeOnce = true;
    // With no options, the MP3 choices must equal a default Mp3Choices whose only change is
    // encodeOnce.
    EXPECT_EQ(plain.mp3, encodedOnce);
    EXPECT_TRUE(plain.copyArt);

    // --no-art comes after --embed-art, and the checks below show that both apply: copyArt becomes
    // false while embedFolderArt stays true.
    const cli::CommandLine all =
        parse({QStringLiteral("-V2"), QStringLiteral("--id3=2.4"), QStringLiteral("--no-id3v1"),
               QStringLiteral("--embed-art"), QStringLiteral("--art-size"), QStringLiteral("500"),
               QStringLiteral("--no-art")});
    ASSERT_EQ(all.action, cli::CommandLine::Action::Convert) << all.error.toStdString();
    // The attached form -V2 gives 2, and --id3=2.4 stores only the minor number, 4.
    EXPECT_EQ(all.options.mp3.vbrQuality, 2);
    EXPECT_EQ(all.options.mp3.id3v2Version, 4);
    EXPECT_FALSE(all.options.mp3.id3v1 || all.options.copyArt);
    EXPECT_TRUE(all.options.mp3.embedFolderArt);
    EXPECT_EQ(all.options.mp3.artSize, 500);

    // -b with -V is refused end to end below, with its message.
    for (const QStringList& misuse : {QStringList{QStringLiteral("-V"), QStringLiteral("10")},
                                      {QStringLiteral("--id3"), QStringLiteral("2.2")},
                                      {QStringLiteral("--art-size"), QStringLiteral("big")}})
        EXPECT_EQ(parse(misuse).action, cli::CommandLine::Action::UsageError)
            << misuse.join(QLatin1Char(' ')).toStdString();
}

// lame really encodes here, and the test inspects the first frame it writes to tell variable from
// constant bitrate.
TEST_F(Mp3Options, VariableBitrateIsLamesVbrInJointStereoAndExcludesAConstantRate) {
    const QString source = tree + QStringLiteral("/song.flac");
    ASSERT_TRUE(testenv::makeFlac(source, 3.0));
    const int vbr =
        convert({QStringLiteral("-V"), QStringLiteral("2"), QStringLiteral("-o"), out, source});
    ASSERT_EQ(vbr, 0) << errors.toStdString();
    // The second run below writes to the same output path without -u.
    const QByteArray frame = firstFrame(content(out + QStringLiteral("/song.mp3")));
    // At least four bytes must be present so that at(3), the frame header's fourth byte, is in
    // range.
    ASSERT_GE(frame.size(), 4);
    // lame writes "Xing" in the first frame of a VBR file and "Info" in that of a constant-rate
    // file.
    EXPECT_TRUE(frame.contains("Xing")) << "a VBR header, not a constant rate's Info";
    // In an MPEG audio frame header, the top two bits of the fourth byte are the channel mode: 0
    // is stereo and 1 is joint stereo.
    EXPECT_EQ(quint8(frame.at(3)) >> 6, 1) << "joint stereo";

    const int constant =
        convert({QStringLiteral("-b"), QStringLiteral("192"), QStringLiteral("-o"), out, source});
    ASSERT_EQ(constant, 0);
    // This reads the same path again, now replaced by the constant-rate run.
    const QByteArray cbr = firstFrame(content(out + QStringLiteral("/song.mp3")));
    EXPECT_TRUE(cbr.contains("Info"));
    EXPECT_EQ(quint8(cbr.at(3)) >> 6, 0) << "the window's plain stereo";

    const int both = convert({QStringLiteral("-b"), QStringLiteral("192"), QStringLiteral("-V"),
                              QStringLiteral("2"), QStringLiteral("-o"), out, source});
    // The two options together end with exit status 2 and name the conflict; the parser test above
    // leaves this pair to this check.
    EXPECT_EQ(both, 2);
    EXPECT_TRUE(errors.contains(QStringLiteral("-b and -V exclude each other")));
}

// Album A has its art only beside its files (a large cover.JPG and a small Folder.png);
// album B has its own large picture inside and a front.jpeg beside it.
TEST_F(Mp3Options, FolderArtIsCopiedEmbeddedAndScaled) {
    // A gets two tracks and B one, so that per-album art can differ.
    QDir(tree).mkpath(QStringLiteral("A"));
    QDir(tree).mkpath(QStringLiteral("B"));
    ASSERT_TRUE(testenv::makeFlac(tree + QStringLiteral("/A/one.flac"), 1.0));
    ASSERT_TRUE(testenv::makeFlac(tree + QStringLiteral("/A/two.flac"), 1.0));
    ASSERT_TRUE(testenv::makeFlac(tree + QStringLiteral("/B/three.flac"), 1.0));
    // The 800x600 cover is larger than 300 on both sides, so the later --art-size 300 run must
    // scale it, while the 120x120 and 200x100 pictures fit and must pass through byte for byte.
    const QByteArray coverA = drawPicture(tree + QStringLiteral("/A/cover.JPG"), 800, 600);
    const QByteArray folderA = drawPicture(tree + QStringLiteral("/A/Folder.png"), 120, 120);
    const QByteArray frontB = drawPicture(tree + QStringLiteral("/B/front.jpeg"), 200, 100);
    // own.png is drawn outside the tree and removed once it is inside three.flac, so the FLAC file
    // is the only place that holds it.
    const QByteArray ownB = drawPicture(temp + QStringLiteral("/own.png"), 640, 640);
    // The fields left empty between the bars are filled in by metaflac.
    testenv::runTool(QStringLiteral("metaflac"), {QStringLiteral("--import-picture-from=3||||") +
                                                      temp + QStringLiteral("/own.png"),
                                                  tree + QStringLiteral("/B/three.flac")});
    QFile::remove(temp + QStringLiteral("/own.png"));

    // Copied as they are; the MP3 files keep what their sources have.
    int run = convert({QStringLiteral("-r"), QStringLiteral("-o"), out, tree});
    // Without art options the default copyArt copies the pictures beside the tracks, and nothing
    // is embedded.
    ASSERT_EQ(run, 0) << errors.toStdString();
    EXPECT_EQ(content(out + QStringLiteral("/A/cover.JPG")), coverA);
    EXPECT_EQ(content(out + QStringLiteral("/A/Folder.png")), folderA);
    EXPECT_EQ(content(out + QStringLiteral("/B/front.jpeg")), frontB);
    // A's sources carry no picture, and copying art does not embed it.
    EXPECT_TRUE(testenv::firstPicture(out + QStringLiteral("/A/one.mp3")).isEmpty());
    // B's embedded picture reaches the MP3 unchanged, byte-equal to the PNG drawn earlier.
    EXPECT_EQ(testenv::firstPicture(out + QStringLiteral("/B/three.mp3")), ownB);

    // Embedded where the source has none (the cover before the folder picture), and
    // everything larger than 300 pixels scaled to fit, copied and embedded alike.
    const QString scaled = testenv::freshFolder(QStringLiteral("scaled"));
    run =
        convert({QStringLiteral("-r"), QStringLiteral("--embed-art"), QStringLiteral("--art-size"),
                 QStringLiteral("300"), QStringLiteral("-o"), scaled, tree});
    ASSERT_EQ(run, 0) << errors.toStdString();
    // Scaling to fit 300 keeps the aspect ratio: 300/800 = 0.375, so 600 becomes 225.
    EXPECT_EQ(sizeOf(content(scaled + QStringLiteral("/A/cover.JPG"))), QSize(300, 225));
    // Byte equality shows that a picture within the limit is copied as is, not re-encoded.
    EXPECT_EQ(content(scaled + QStringLiteral("/A/Folder.png")), folderA);
    EXPECT_EQ(content(scaled + QStringLiteral("/B/front.jpeg")), frontB);
    // Both A tracks embed exactly the scaled cover.JPG, not Folder.png, and they match the file
    // copied beside them.
    for (const char* file : {"/A/one.mp3", "/A/two.mp3"})
        EXPECT_EQ(testenv::firstPicture(scaled + QLatin1String(file)),
                  content(scaled + QStringLiteral("/A/cover.JPG")))
            << file;
    // B's own 640x640 picture is kept in preference to front.jpeg and is scaled to 300x300.
    EXPECT_EQ(sizeOf(testenv::firstPicture(scaled + QStringLiteral("/B/three.mp3"))),
              QSize(300, 300));

    // --no-art copies none; converting into the library itself leaves its pictures alone.
    const QString bare = testenv::freshFolder(QStringLiteral("bare"));
    run = convert(
        {QStringLiteral("-r"), QStringLiteral("--no-art"), QStringLiteral("-o"), bare, tree});
    ASSERT_EQ(run, 0);
    // Only the two MP3 files are listed, so --no-art copied no picture at all.
    EXPECT_EQ(testenv::fileNames(bare + QStringLiteral("/A")),
              QStringList({QStringLiteral("one.mp3"), QStringLiteral("two.mp3")}));
    // Art missing beside up-to-date files joins them, though nothing converts.
    const QDateTime made = QFileInfo(bare + QStringLiteral("/A/one.mp3")).lastModified();
    // With -u and art copying back on, every target is already up to date, yet the missing
    // pictures still appear beside them.
    run = convert({QStringLiteral("-r"), QStringLiteral("-u"), QStringLiteral("-o"), bare, tree});
    ASSERT_EQ(run, 0) << errors.toStdString();
    EXPECT_EQ(QFileInfo(bare + QStringLiteral("/A/one.mp3")).lastModified(), made);
    EXPECT_EQ(content(bare + QStringLiteral("/A/cover.JPG")), coverA);
    EXPECT_EQ(content(bare + QStringLiteral("/B/front.jpeg")), frontB);
    // The output folder is the source tree itself; although --art-size 300 would scale cover.JPG,
    // its original bytes must survive.
    run = convert({QStringLiteral("-r"), QStringLiteral("--art-size"), QStringLiteral("300"),
                   QStringLiteral("-o"), tree, tree});
    ASSERT_EQ(run, 0) << errors.toStdString();
    EXPECT_EQ(content(tree + QStringLiteral("/A/cover.JPG")), coverA);
}

// A damaged cover.png or an SVG named cover.jpg is named once per file it would go into,
// and each track converts without it; neither is copied. Nothing waits on a FIFO cover.
TEST_F(Mp3Options, APictureThatCannotBeUsedIsNamedAndItsTracksConvertWithoutIt) {
    // Each album holds one kind of unusable cover.
    for (const char* album : {"Damaged", "Svg", "Fifo"})
        QDir(tree).mkpath(QLatin1String(album));
    for (const char* file : {"/Damaged/1.flac", "/Damaged/2.flac", "/Svg/3.flac", "/Fifo/4.flac"})
        ASSERT_TRUE(testenv::makeFlac(tree + QLatin1String(file), 0.5));
    // A real PNG cut to its first 50 bytes and padded with 300 'x' bytes starts like a PNG but
    // cannot be decoded.
    QByteArray damaged = drawPicture(temp + QStringLiteral("/whole.png"), 64, 64);
    damaged.truncate(50);
    testenv::writeFile(tree + QStringLiteral("/Damaged/cover.png"), damaged + QByteArray(300, 'x'));
    // This is a real PNG outside the tree, referenced only from inside the SVG; 3.mp3 ending up
    // with no picture shows it was not pulled in.
    const QString privatePhoto = temp + QStringLiteral("/private.png");
    drawPicture(privatePhoto, 600, 600);
    testenv::writeFile(tree + QStringLiteral("/Svg/cover.jpg"),
                       "<svg xmlns='http://www.w3.org/2000/svg' "
                       "xmlns:xlink='http://www.w3.org/1999/xlink' width='600' height='600'>"
                       "<image xlink:href='file://" +
                           QFile::encodeName(privatePhoto) + "' width='600' height='600'/></svg>");
    // mkfifo returns 0 on success. Opening a FIFO for reading waits for a writer and none exists,
    // so this run finishing at all shows the cover was not read that way.
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(tree + QStringLiteral("/Fifo/cover.jpg")).constData(), 0600), 0);

    // run() is called directly instead of convert() so that every error line stays separate for
    // the counts below.
    const clitest::Outcome outcome =
        run({QStringLiteral("-r"), QStringLiteral("--embed-art"), QStringLiteral("--art-size"),
             QStringLiteral("100"), QStringLiteral("-o"), out, tree});

    // All four tracks convert despite their unusable art, as the summary on the last line shows.
    EXPECT_TRUE(outcome.errorLines.last().startsWith(QStringLiteral("4 converted, 0 skipped")))
        << outcome.shown();
    for (const char* file : {"/Damaged/1.mp3", "/Damaged/2.mp3", "/Svg/3.mp3", "/Fifo/4.mp3"})
        EXPECT_TRUE(testenv::firstPicture(out + QLatin1String(file)).isEmpty()) << file;
    // The damaged cover is named once for each of its album's two tracks, with a reason in
    // parentheses.
    EXPECT_EQ(outcome.errorLines.filter(QStringLiteral("/Damaged/cover.png' (")).size(), 2)
        << outcome.shown();
    // The SVG is named once, for its single track, with the reason it was refused.
    EXPECT_EQ(
        outcome.errorLines.filter(QStringLiteral("/Svg/cover.jpg' (not a JPEG or PNG picture)"))
            .size(),
        1)
        << outcome.shown();
    // Refusing to copy the SVG has its own message, which appears once.
    EXPECT_EQ(outcome.errorLines
                  .filter(QStringLiteral("Svg/cover.jpg: not a JPEG or PNG picture; "
                                         "not copied"))
                  .size(),
              1)
        << outcome.shown();
    // Neither the SVG nor the FIFO is copied into the output.
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/Svg/cover.jpg")));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/Fifo/cover.jpg")));
}
