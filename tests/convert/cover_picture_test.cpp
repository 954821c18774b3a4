// Cover pictures made to fit a size.

#include "convert/cover_art.h"
#include "convert_fixtures.h"
#include "support/test_env.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace convertfixtures;

namespace {

// A small picture drawn by ffmpeg in the format its name ends with.
QByteArray drawPicture(const QString& path, const QString& colour, const QString& size) {
    testenv::runTool(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("color=c=%1:s=%2").arg(colour, size),
                      QStringLiteral("-frames:v"), QStringLiteral("1"), path});
    return fileContent(path);
}

// "width,height" of a picture, as ffprobe reads it from a file in `folder`.
QByteArray sizeAsFfprobeSees(const QByteArray& picture, const QString& folder) {
    const QString path = folder + QStringLiteral("/probed.jpg");
    testenv::writeFile(path, picture);
    return testenv::runTool(QStringLiteral("ffprobe"),
                            {QStringLiteral("-v"), QStringLiteral("error"),
                             QStringLiteral("-show_entries"), QStringLiteral("stream=width,height"),
                             QStringLiteral("-of"), QStringLiteral("csv=p=0"), path})
        .trimmed();
}

} // namespace

// A JPEG or PNG picture that fits is known from its header and kept byte for byte without
// loading the picture module; a larger one needs the module of the application folder,
// and without it stays as it is.
TEST(CoverPictures, FitFromTheHeaderAndScaleOnlyWithThePictureModule) {
    const QString folder = testenv::freshFolder(QStringLiteral("fit"));
    const QString bare = testenv::makeAppFolder({});
    const QString built = testenv::builtAppFolder();
    const QByteArray jpeg = drawPicture(folder + QStringLiteral("/a.jpg"), QStringLiteral("red"),
                                        QStringLiteral("200x100"));
    const QByteArray png = drawPicture(folder + QStringLiteral("/b.png"), QStringLiteral("blue"),
                                       QStringLiteral("120x130"));
    const QByteArray large = drawPicture(folder + QStringLiteral("/c.jpg"), QStringLiteral("green"),
                                         QStringLiteral("800x600"));
    const QByteArray gif = drawPicture(folder + QStringLiteral("/d.gif"), QStringLiteral("white"),
                                       QStringLiteral("40x40"));

    for (const int largest : {0, 200, 250}) {
        const convert::Picture keptJpeg = convert::fittedPicture(jpeg, largest, built);
        EXPECT_EQ(keptJpeg.bytes, jpeg) << largest;
        EXPECT_EQ(keptJpeg.format, "jpeg") << largest;
    }
    EXPECT_EQ(convert::fittedPicture(png, 130, built).bytes, png);
    EXPECT_EQ(convert::fittedPicture(png, 130, built).format, "png");
    // Their headers told: the module was not needed.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("ondavell-pictures"));
    // One pixel less than its height: the PNG must shrink, which takes the module.
    EXPECT_EQ(convert::fittedPicture(png, 129, bare).bytes, png);
    EXPECT_NE(convert::fittedPicture(png, 129, built).bytes, png);
    // Only JPEG and PNG are taken, by their header: no reader of the image library
    // decides from the content.
    for (const QString& module : {bare, built}) {
        EXPECT_EQ(convert::fittedPicture(gif, 0, module).format, "");
        EXPECT_EQ(convert::fittedPicture(gif, 0, module).problem,
                  QStringLiteral("not a JPEG or PNG picture"));
    }

    EXPECT_EQ(convert::fittedPicture(large, 300, bare).bytes, large);
    const convert::Picture scaled = convert::fittedPicture(large, 300, built);
    ASSERT_EQ(scaled.format, "jpeg");
    EXPECT_EQ(sizeAsFfprobeSees(scaled.bytes, folder), "300,225");
}

// Pictures are decoded as the JPEG or PNG their header says and nothing else (an SVG's
// <image> never reads another file), only from regular files opened without blocking,
// and a large JPEG is scaled while it is decoded, within the image library's memory limit.
// A picture that cannot be used says why.
TEST(CoverPictures, OnlyJpegAndPngFromRegularFilesAreDecoded) {
    const QString folder = testenv::freshFolder(QStringLiteral("decoded"));
    const QString built = testenv::builtAppFolder();
    const QString privatePhoto = folder + QStringLiteral("/private.png");
    drawPicture(privatePhoto, QStringLiteral("red"), QStringLiteral("600x600"));
    const QByteArray svg =
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
        "width='600' height='600'><image xlink:href='file://" +
        QFile::encodeName(privatePhoto) + "' width='600' height='600'/></svg>";
    for (const int largest : {0, 100}) {
        const convert::Picture picture = convert::fittedPicture(svg, largest, built, true);
        EXPECT_TRUE(picture.format.isEmpty());
        EXPECT_TRUE(picture.bytes.isEmpty());
        EXPECT_EQ(picture.problem, QStringLiteral("not a JPEG or PNG picture"));
    }
    // A damaged PNG is found when it is checked, though its header tells its size.
    QByteArray damaged = drawPicture(folder + QStringLiteral("/d.png"), QStringLiteral("blue"),
                                     QStringLiteral("64x64"));
    damaged.truncate(40);
    damaged += QByteArray(200, 'x');
    EXPECT_EQ(convert::fittedPicture(damaged, 0, built).format, "png") << "not checked";
    const convert::Picture checked = convert::fittedPicture(damaged, 0, built, true);
    EXPECT_TRUE(checked.format.isEmpty());
    EXPECT_FALSE(checked.problem.isEmpty());

    // 6000 x 6000 pixels take more than the library's 128 MB when decoded whole.
    const QByteArray huge = drawPicture(folder + QStringLiteral("/huge.jpg"),
                                        QStringLiteral("green"), QStringLiteral("6000x6000"));
    const convert::Picture fitted = convert::fittedPicture(huge, 500, built);
    ASSERT_EQ(fitted.format, "jpeg") << fitted.problem.toStdString();
    EXPECT_EQ(sizeAsFfprobeSees(fitted.bytes, folder), "500,500");

    // A FIFO with no writer and a device are refused at once, never read.
    const QString fifo = folder + QStringLiteral("/cover.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = folder + QStringLiteral("/folder.jpg");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    for (const QString& path : {fifo, device}) {
        const convert::PictureFile file = convert::readPictureFile(path);
        EXPECT_TRUE(file.bytes.isEmpty());
        EXPECT_EQ(file.problem, QStringLiteral("not a regular file")) << path.toStdString();
    }
    EXPECT_TRUE(convert::folderArtFiles(folder).isEmpty());
    EXPECT_EQ(convert::readPictureFile(privatePhoto).problem, QString());
}
