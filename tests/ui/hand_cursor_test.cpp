// The hand cursor file: written by the program's own encoder and read back through Qt's
// cursor reader, the way the windows load it.

#include "support/test_env.h"
#include "ui/artwork.h"
#include "ui/pointer.h"

#include <QImageReader>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

QImage readCursorPicture(const QString& path) {
    QImageReader reader(path, "cur");
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(HandCursor, EncodedFileKeepsEveryPixelInPlaceAndTheHotspot) {
    // Distinct corners catch a flipped row order or swapped colour channels.
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    picture.setPixel(0, 0, qRgba(255, 0, 0, 255));
    picture.setPixel(15, 0, qRgba(0, 255, 0, 255));
    picture.setPixel(0, 15, qRgba(0, 0, 255, 255));
    picture.setPixel(9, 4, qRgba(255, 255, 255, 255));
    const QString path = testenv::freshFolder() + QStringLiteral("/probe.cur");
    testenv::writeFile(path, ui::encodeCursorFile(picture, QPoint(9, 4)));

    const QImage read = readCursorPicture(path);
    ASSERT_EQ(read.size(), QSize(16, 16));
    EXPECT_EQ(read.pixel(0, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(read.pixel(15, 0), qRgba(0, 255, 0, 255));
    EXPECT_EQ(read.pixel(0, 15), qRgba(0, 0, 255, 255));
    EXPECT_EQ(read.pixel(9, 4), qRgba(255, 255, 255, 255));
    EXPECT_EQ(qAlpha(read.pixel(15, 15)), 0);
    EXPECT_EQ(qAlpha(read.pixel(8, 8)), 0);

    const std::optional<QCursor> cursor = loadCursorFile(path);
    ASSERT_TRUE(cursor.has_value());
    EXPECT_EQ(cursor->hotSpot(), QPoint(9, 4));
}

TEST(HandCursor, BuiltCursorIsAWhiteHandWithItsHotspotAtTheFingertip) {
    const QString path = testenv::builtAppFolder() + QStringLiteral("/HAND-M.CUR");
    const QImage hand = readCursorPicture(path);
    ASSERT_EQ(hand.size(), QSize(ui::kHandCursorSize, ui::kHandCursorSize));

    const std::optional<QCursor> cursor = loadCursorFile(path);
    ASSERT_TRUE(cursor.has_value());
    const QPoint tip = cursor->hotSpot();
    EXPECT_EQ(tip, ui::kHandCursorHotspot);

    // The hotspot lies on the finger's outline: dark and opaque, with nothing of the hand
    // above it, and the white finger right below it.
    EXPECT_GT(qAlpha(hand.pixel(tip)), 200);
    EXPECT_LT(qGray(hand.pixel(tip)), 100);
    for (int y = 0; y < tip.y(); ++y)
        EXPECT_EQ(qAlpha(hand.pixel(tip.x(), y)), 0);
    EXPECT_EQ(hand.pixel(tip.x(), tip.y() + 3), qRgba(255, 255, 255, 255));
    EXPECT_EQ(qAlpha(hand.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(hand.pixel(31, 0)), 0);
    EXPECT_EQ(cursor->pixmap().size(), hand.size());
}
