// Cover pictures made to fit a size.

#include "convert/cover_art.h"
#include "convert_fixtures.h"
#include "support/test_env.h"

#include <QFile>
#include <gtest/gtest.h>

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

} // namespace

// A JPEG or PNG picture that fits is known from its header and kept byte for byte without
// loading the picture module; a larger one, or one of another format, needs the module
// of the application folder, and without it stays as it is.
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
    EXPECT_EQ(convert::fittedPicture(gif, 0, bare).format, "");
    EXPECT_EQ(convert::fittedPicture(gif, 0, built).format, "gif");
    EXPECT_EQ(convert::fittedPicture(gif, 0, built).bytes, gif);

    EXPECT_EQ(convert::fittedPicture(large, 300, bare).bytes, large);
    const convert::Picture scaled = convert::fittedPicture(large, 300, built);
    ASSERT_EQ(scaled.format, "jpeg");
    QFile made(folder + QStringLiteral("/scaled.jpg"));
    ASSERT_TRUE(made.open(QIODevice::WriteOnly) && made.write(scaled.bytes) == scaled.bytes.size());
    made.close();
    EXPECT_EQ(
        testenv::runTool(QStringLiteral("ffprobe"),
                         {QStringLiteral("-v"), QStringLiteral("error"),
                          QStringLiteral("-show_entries"), QStringLiteral("stream=width,height"),
                          QStringLiteral("-of"), QStringLiteral("csv=p=0"), made.fileName()})
            .trimmed(),
        "300,225");
}
