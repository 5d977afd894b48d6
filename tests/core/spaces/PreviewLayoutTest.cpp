/*
 * Checks how window frames on a display are mapped to rectangles in a thumbnail: one scale for
 * both axes, the result centred, the display's origin taken off first.
 */
#include "core/spaces/PreviewLayout.h"

#include <gtest/gtest.h>

using namespace vorlune;

TEST(PreviewLayoutTest, FullHdIntoThumbnailScalesByATenthAndCentresVertically)
{
    // The smaller ratio wins: 192/1920 = 0.1 against 120/1080 = 0.111. The display becomes 192 ×
    // 108, and half of the 12 left over puts the top at 6.
    const auto rects = PreviewLayout::layout({QRectF(0, 0, 960, 540)}, QRectF(0, 0, 1920, 1080), QSizeF(192, 120));
    ASSERT_EQ(rects.size(), 1);
    EXPECT_DOUBLE_EQ(rects[0].x(), 0);
    EXPECT_DOUBLE_EQ(rects[0].y(), 6);
    EXPECT_DOUBLE_EQ(rects[0].width(), 96);
    EXPECT_DOUBLE_EQ(rects[0].height(), 54);
}

TEST(PreviewLayoutTest, SecondaryDisplayOriginIsSubtracted)
{
    const QList<QRectF> shifted{QRectF(2020, 100, 400, 300), QRectF(1920, 0, 100, 50)};
    const QList<QRectF> plain{QRectF(100, 100, 400, 300), QRectF(0, 0, 100, 50)};
    EXPECT_EQ(PreviewLayout::layout(shifted, QRectF(1920, 0, 1280, 800), QSizeF(160, 100)),
              PreviewLayout::layout(plain, QRectF(0, 0, 1280, 800), QSizeF(160, 100)));
}

TEST(PreviewLayoutTest, EmptyDisplayOrThumbnailGivesZeroRectangles)
{
    // A zero width on either side gives no usable scale, yet the result still has one rectangle
    // per frame, so indices keep matching.
    const QList<QRectF> frames{QRectF(0, 0, 10, 10), QRectF(5, 5, 10, 10)};
    for (const auto &[display, size] : {std::pair{QRectF(0, 0, 0, 800), QSizeF(100, 60)},
                                        std::pair{QRectF(0, 0, 800, 600), QSizeF(0, 60)}}) {
        const auto rects = PreviewLayout::layout(frames, display, size);
        ASSERT_EQ(rects.size(), 2);
        EXPECT_EQ(rects[0], QRectF(0, 0, 0, 0));
        EXPECT_EQ(rects[1], QRectF(0, 0, 0, 0));
    }
}
