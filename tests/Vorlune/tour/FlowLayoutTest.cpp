/*
 * Checks the arithmetic of a left-to-right layout that wraps: given a line width, item sizes, a
 * gap between items and a gap between lines, it returns each item's position and the total size.
 */
#include "Vorlune/tour/FlowLayout.h"

#include <gtest/gtest.h>

namespace vorlune::app::test {
namespace {

TEST(FlowLayoutTest, NoItemsNeedNoRoom)
{
    const auto arrangement = FlowLayout::arrange(380, {}, 4, 5);
    EXPECT_TRUE(arrangement.positions.isEmpty());
    EXPECT_EQ(arrangement.size, QSize(0, 0));
}

TEST(FlowLayoutTest, ItemsWrapBetweenThemselvesAndTheNextLineStartsBelowTheTallest)
{
    const QList<QSize> sizes{{50, 10}, {50, 14}, {50, 10}};
    const auto arrangement = FlowLayout::arrange(110, sizes, 4, 5);
    // Two items take 50 + 4 + 50 = 104 of 110, and a third would end at 158, so it wraps. Its line
    // starts at 14 + 5 = 19 and ends at 29.
    EXPECT_EQ(arrangement.positions, (QList<QPoint>{{0, 0}, {54, 0}, {0, 19}}));
    EXPECT_EQ(arrangement.size, QSize(104, 29)) << "the gap after a line's last item is not counted";
}

TEST(FlowLayoutTest, AnItemWiderThanTheLineStandsAloneAndOverflows)
{
    const QList<QSize> sizes{{10, 10}, {500, 10}, {10, 10}};
    const auto arrangement = FlowLayout::arrange(100, sizes, 4, 5);
    EXPECT_EQ(arrangement.positions, (QList<QPoint>{{0, 0}, {0, 15}, {0, 30}}));
    EXPECT_EQ(arrangement.size.width(), 500);
}

TEST(FlowLayoutTest, AnUnlimitedWidthPutsEverythingOnOneLine)
{
    const QList<QSize> sizes(20, QSize(40, 10));
    const auto arrangement = FlowLayout::arrange(std::numeric_limits<int>::max() / 2, sizes, 4, 5);
    // Twenty items of 40 with a gap of 4 each, less the gap after the last, make 876.
    EXPECT_EQ(arrangement.size, QSize(20 * 44 - 4, 10));
}

} // namespace
} // namespace vorlune::app::test
