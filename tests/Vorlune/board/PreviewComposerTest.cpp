/*
 * Checks how PreviewComposer draws window pictures into one bitmap: scaled to fit the size,
 * centred, and stacked with the first picture in front.
 */
#include "Vorlune/board/PreviewComposer.h"

#include <gtest/gtest.h>

using namespace vorlune::app;

TEST(PreviewComposerTest, TheFrontmostWindowEndsOnTopAndAnUnusableSizeGivesNoBitmap)
{
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage green(10, 10, QImage::Format_RGB32);
    green.fill(Qt::green);
    const QRectF display(0, 0, 100, 100);
    // The first picture is the frontmost.
    const auto overlapped =
        PreviewComposer::compose({{QRectF(0, 0, 60, 60), red}, {QRectF(20, 20, 60, 60), green}}, display,
                                 QSizeF(100, 60), 2.0);
    ASSERT_TRUE(overlapped);
    // The size is given in points: 100 by 60 at scale 2 makes 200 by 120 pixels.
    EXPECT_EQ(overlapped->size(), QSize(200, 120));
    // Overlap at (40, 40) display points → scale 0.6, offset x 20 → (44, 24) points → (88, 48) pixels.
    EXPECT_EQ(overlapped->pixel(88, 48) & 0xFFFFFF, 0xFF0000u);
    // No pictures still give a bitmap, a fully transparent one, while a size with a zero side
    // gives no value.
    const auto empty = PreviewComposer::compose({}, display, QSizeF(50, 40), 1.0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(qAlpha(empty->pixel(25, 20)), 0);
    EXPECT_FALSE(PreviewComposer::compose({}, display, QSizeF(0, 40), 1.0));
}
