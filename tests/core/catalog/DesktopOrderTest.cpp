/*
 * Exercises the list functions that put desktops into a chosen order, on plain strings and small
 * structs instead of real desktops. They work on keys or on a callback that reads a key or target
 * from an item, and unknown or repeated keys must neither add nor lose items.
 */
#include "core/catalog/DesktopOrder.h"

#include <gtest/gtest.h>

using namespace vorlune;

namespace {

QStringList applied(const QStringList &order, const QStringList &items)
{
    return DesktopOrder::apply(order, items, [](const QString &key) { return key; });
}

} // namespace

// In the second case "a" and "c" hold places 0 and 3, so the order "c", "a" refills just those two
// and "x" and "b" stay put. A repeated key counts once, and keys with no item are skipped.
TEST(DesktopOrderTest, ApplyRearrangesOnlyTheNamedItemsAmongTheirOwnPlaces)
{
    struct Case { QStringList order, items, expected; };
    const Case cases[] = {
        {{}, {"a", "b", "c"}, {"a", "b", "c"}},
        {{"c", "a"}, {"a", "x", "b", "c"}, {"c", "x", "b", "a"}},
        {{"b", "a", "b"}, {"a", "b"}, {"b", "a"}},
        {{"gone", "b", "zz", "a"}, {"a", "b", "c"}, {"b", "a", "c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.order.join(',').toStdString());
        EXPECT_EQ(applied(c.order, c.items), c.expected);
    }
}

TEST(DesktopOrderTest, PositionsCountTheFirstOccurrence)
{
    const auto positions = DesktopOrder::positionsByKey({"a", "b", "a"});
    EXPECT_EQ(positions.size(), 2);
    EXPECT_EQ(positions.value("a"), 0);
    EXPECT_EQ(positions.value("b"), 1);
}

// The key ends at the index the target had before the move. Going right, "a" lands behind "c" at
// index 2; going left, "d" lands in front of "b" at index 1. An unknown key on either side leaves
// the order as it was.
TEST(DesktopOrderTest, MovingPutsTheKeyAtTheTargetsIndex)
{
    const QStringList order{"a", "b", "c", "d"};
    EXPECT_EQ(DesktopOrder::moving("a", "c", order), (QStringList{"b", "c", "a", "d"}));
    EXPECT_EQ(DesktopOrder::moving("d", "b", order), (QStringList{"a", "d", "b", "c"}));
    EXPECT_EQ(DesktopOrder::moving("b", "b", order), order);
    EXPECT_EQ(DesktopOrder::moving("x", "b", order), order);
    EXPECT_EQ(DesktopOrder::moving("b", "x", order), order);
}

TEST(DesktopOrderTest, AlignedPlacesItemsAtTargetsAndFillsTheRest)
{
    // An empty target means the item claims no place and takes the first slot still free.
    struct Item { QString key; std::optional<qsizetype> target; };
    const auto keys = [](const QList<Item> &items) {
        QStringList result;
        for (const Item &item : items)
            result.append(item.key);
        return result;
    };
    const auto target = [](const Item &item) { return item.target; };
    // Two claims on 0: the earlier wins, the later fills the first free slot.
    EXPECT_EQ(keys(DesktopOrder::aligned(QList<Item>{{"a", 0}, {"b", 0}, {"c", 1}}, target)),
              (QStringList{"a", "c", "b"}));
    // Targets beyond the end go after the items without one, by index.
    EXPECT_EQ(keys(DesktopOrder::aligned(QList<Item>{{"far", 9}, {"near", 5}, {"none", std::nullopt}, {"z", 0}},
                                         target)),
              (QStringList{"z", "none", "near", "far"}));
    EXPECT_EQ(keys(DesktopOrder::aligned(QList<Item>{}, target)), QStringList{});
}
