/*
 * Checks where the tour card goes on a screen, given rectangles it should not cover. One function
 * returns the first clear place or nothing, the other settles for the place that covers the least.
 */
#include "Vorlune/tour/TourCardPlacement.h"

#include <gtest/gtest.h>

namespace vorlune::app::test {
namespace {

TEST(TourCardPlacementTest, TakesTheFirstPlaceThatLeavesTheWindowsUncovered)
{
    const QRect screen(100, 30, 1280, 770);
    const QSize card(380, 140);
    struct Case {
        const char *what;
        QList<QRect> keepClear;
        std::optional<QPoint> spot;
    };
    // With a margin of 12, the centred x is 100 + (1280 - 380) / 2 = 550, the top y is 30 + 12 =
    // 42, the bottom y is 800 - 140 - 12 = 648 and the left x is 100 + 12 = 112.
    const Case cases[] = {
        {"nothing to keep clear: top centre", {}, QPoint(550, 42)},
        {"a window at the top: bottom centre", {QRect(100, 30, 1280, 300)}, QPoint(550, 648)},
        {"a column in the middle: top left", {QRect(500, 30, 580, 770)}, QPoint(112, 42)},
        {"windows all over: nowhere", {QRect(100, 30, 1280, 770)}, std::nullopt},
    };
    for (const Case &situation : cases) {
        SCOPED_TRACE(situation.what);
        EXPECT_EQ(TourCardPlacement::clearSpot(screen, card, situation.keepClear), situation.spot);
    }
}

TEST(TourCardPlacementTest, WithNoFreePlaceCoversTheLeast)
{
    const QRect screen(0, 0, 1280, 800);
    // Covers the whole top band and most of the bottom one but its right end.
    const QList<QRect> keepClear{QRect(0, 0, 1280, 400), QRect(0, 400, 1000, 400)};
    // At the bottom right, x is 1280 - 380 - 12 = 888, so only the 112 columns up to 1000 are
    // covered.
    EXPECT_EQ(TourCardPlacement::leastCovering(screen, QSize(380, 140), keepClear), QPoint(888, 648));
}

} // namespace
} // namespace vorlune::app::test
