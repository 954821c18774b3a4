// Pictures read at start-up go through the one image reader their format names: Qt
// loads no other image-format plugin for them.

#include "support/test_env.h"
#include "test_pictures.h"
#include "ui/picture_files.h"
#include "ui/pointer.h"

#include <QFile>
#include <QGroupBox>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// A 3 x 2 PNG picture.
constexpr char kTinyPng[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03"
    "\x00\x00\x00\x02\x08\x02\x00\x00\x00\x12\x16\xf1\x4d\x00\x00\x00\x0f\x49\x44\x41"
    "\x54\x78\x9c\x63\x60\x68\x68\x80\x22\x38\x0b\x00\x39\x14\x06\x01\x10\x5f\xdd\x44"
    "\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

// The image-format plugins this process has loaded, by file name.
QSet<QByteArray> loadedImagePlugins() {
    QSet<QByteArray> loaded;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly))
        for (const QByteArray& line : maps.readAll().split('\n'))
            if (const qsizetype at = line.indexOf("/imageformats/"); at >= 0)
                loaded.insert(line.mid(at + 14));
    return loaded;
}

} // namespace

TEST(PictureFiles, TheSplashTheCursorAndTheStylesFrameLoadNoPluginButTheCursorsOwn) {
    if (!loadedImagePlugins().isEmpty())
        GTEST_SKIP() << "an earlier test of this process loaded image-format plugins";
    const QString folder = testenv::freshFolder(QStringLiteral("pictures"));
    // Written byte by byte: saving a picture through Qt loads plugins of its own.
    const QString splash = folder + QStringLiteral("/splash.png");
    testenv::writeFile(splash, QByteArray(kTinyPng, sizeof kTinyPng - 1));
    ASSERT_TRUE(testpics::writeCursorFile(folder + QStringLiteral("/HAND-M.CUR"),
                                          testpics::handImage(), QPoint(7, 3)));
    const QSet<QByteArray> before = loadedImagePlugins();
    ASSERT_TRUE(before.isEmpty()) << "writing the test's files loaded a plugin";

    EXPECT_EQ(ui::readPictureFile(splash).size(), QSize(3, 2));
    // The style's own group-box frame (Fusion's is a PNG picture) is drawn from the cache.
    ui::readStylePicturesAsPng();
    QGroupBox frame(QStringLiteral("KBPS"));
    frame.resize(200, 80);
    EXPECT_FALSE(frame.grab().isNull());
    EXPECT_TRUE(loadedImagePlugins().isEmpty()) << "a PNG needs no plugin";

    EXPECT_TRUE(loadCursorFile(folder + QStringLiteral("/HAND-M.CUR")).has_value());
    const QSet<QByteArray> loaded = loadedImagePlugins();
    EXPECT_EQ(loaded.size(), 1);
    EXPECT_TRUE(loaded.isEmpty() || loaded.begin()->startsWith("libqico"))
        << "the ICO reader alone";
}
