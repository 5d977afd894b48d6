/*
 * Checks the per-display list of visited desktops: how a push folds repeats, how the oldest keys
 * drop out, and how previous gives the target for jumping back. Lists are kept by exact display
 * name and survive a trip through JSON.
 */
#include "core/switching/SwitchHistory.h"

#include <gtest/gtest.h>

namespace vorlune {
namespace {

SwitchHistory pushed(const QStringList &keys, qint64 capacity = 10)
{
    SwitchHistory history(capacity);
    for (const QString &key : keys)
        history.push(key, "Main");
    return history;
}

TEST(SwitchHistoryTest, OnlyTheImmediatelyPrecedingKeyIsFolded)
{
    EXPECT_EQ(pushed({"A", "B", "A"}).keys("Main"), QStringList({"A", "B", "A"}));
    EXPECT_EQ(pushed({"A", "B", "A"}).previous("Main"), "B");
    EXPECT_EQ(pushed({"A", "A"}).keys("Main"), QStringList({"A"}));
    EXPECT_EQ(pushed({"A", "A"}).previous("Main"), std::nullopt);
}

TEST(SwitchHistoryTest, RepeatedJumpsBackAlternate)
{
    SwitchHistory history = pushed({"A", "B"});
    for (const char *expected : {"A", "B", "A"}) {
        const auto previous = history.previous("Main");
        ASSERT_TRUE(previous);
        EXPECT_EQ(*previous, expected);
        // Pushing the key jumped to makes the one just left the new previous: A, B becomes A, B,
        // A, so the next jump goes to B.
        history.push(*previous, "Main");
    }
}

TEST(SwitchHistoryTest, KeepsTheNewestUpToCapacity)
{
    QStringList keys;
    for (int i = 0; i < 11; ++i)
        keys.append(QString::number(i));
    const SwitchHistory history = pushed(keys);
    // Eleven keys into a capacity of 10 push out only the oldest, "0".
    EXPECT_EQ(history.keys("Main"), keys.mid(1));
    EXPECT_EQ(history.last("Main"), "10");

    const SwitchHistory none = pushed({"A", "B"}, 0);
    // With capacity 0 the display still gets an entry, but its list stays empty.
    EXPECT_TRUE(none.perDisplay.contains("Main"));
    EXPECT_TRUE(none.keys("Main").isEmpty());
    EXPECT_EQ(none.last("Main"), std::nullopt);
    EXPECT_EQ(none.previous("Main"), std::nullopt);
}

TEST(SwitchHistoryTest, DisplaysAreIndependentAndCaseSensitive)
{
    SwitchHistory history;
    history.push("A", "display-1");
    history.push("B", "DISPLAY-1");
    history.push("C", "display-1");
    EXPECT_EQ(history.keys("display-1"), QStringList({"A", "C"}));
    EXPECT_EQ(history.keys("DISPLAY-1"), QStringList({"B"}));
    EXPECT_EQ(history.keys("Main"), QStringList());
    history.clear("display-1");
    EXPECT_EQ(history.last("display-1"), std::nullopt);
}

TEST(SwitchHistoryTest, JsonRoundTrip)
{
    SwitchHistory history(4);
    history.push("A", "Main");
    history.push("unkeyed:2815", "Main");
    EXPECT_EQ(SwitchHistory::fromJson(history.toJson()), history);
    // The lists are required: a capacity alone is not read as an empty history.
    EXPECT_EQ(SwitchHistory::fromJson(QJsonObject{{"capacity", 3}}), std::nullopt);
}

} // namespace
} // namespace vorlune
