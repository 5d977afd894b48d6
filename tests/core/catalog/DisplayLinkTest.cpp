/*
 * Pins down the text format of link keys, the raw values of the link mode, and the helper that
 * brings one display's item to the front of a list.
 */
#include "core/catalog/DisplayLink.h"
#include "core/catalog/DisplayLinkMode.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vorlune;

TEST(DisplayLinkTest, NewKeysAreThePrefixAndEightUpperCaseHexDigits)
{
    const QString id = DisplayLink::newId();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}$").match(id).hasMatch()) << id.toStdString();
    const QString key = DisplayLink::keyForId(id);
    EXPECT_EQ(key, "link:" + id);
    EXPECT_TRUE(DisplayLink::isLinkKey(key));
    EXPECT_EQ(DisplayLink::idFromKey(key), id);
    // Relies on two calls in a row not giving the same one of the 16^8 possible ids.
    EXPECT_NE(DisplayLink::newId(), id);
}

TEST(DisplayLinkTest, OnlyTheExactPrefixAtTheStartMakesALinkKey)
{
    for (const QString key : {"LINK:ABCD1234", "Link:x", "a link:x", "", "link"}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(DisplayLink::isLinkKey(key));
        EXPECT_EQ(DisplayLink::idFromKey(key), std::nullopt);
    }
    // The bare prefix does count as a link key with an empty id, so a present result does not
    // promise a usable id.
    EXPECT_EQ(DisplayLink::idFromKey("link:"), QString());
}

// Raw values are matched letter for letter, and anything else gives no mode instead of a default,
// which leaves the choice to the caller. The title is a separate text from the raw value.
TEST(DisplayLinkTest, ModeReadsOnlyItsTwoExactRawValues)
{
    EXPECT_EQ(displayLinkModeFromRaw("independent"), DisplayLinkMode::independent);
    EXPECT_EQ(displayLinkModeFromRaw("linked"), DisplayLinkMode::linked);
    EXPECT_EQ(displayLinkModeFromRaw("Linked"), std::nullopt);
    EXPECT_EQ(displayLinkModeFromRaw(""), std::nullopt);
    EXPECT_EQ(allDisplayLinkModes(), (QList<DisplayLinkMode>{DisplayLinkMode::independent, DisplayLinkMode::linked}));
    EXPECT_EQ(displayLinkModeTitle(DisplayLinkMode::linked), "Linked");
    EXPECT_EQ(displayLinkModeRawValue(DisplayLinkMode::independent), "independent");
}

TEST(DisplayLinkTest, MovedToFrontBringsTheFirstItemOnTheDisplayForward)
{
    using Item = std::pair<QString, QString>;   // name, display
    const QList<Item> items{{"a", "D1"}, {"b", "d2"}, {"c", "D2"}};
    const auto display = [](const Item &item) { return item.second; };
    EXPECT_EQ(movedToFront(items, display, std::nullopt), items);
    EXPECT_EQ(movedToFront(items, display, QString("D9")), items);
    // "D2" also matches "d2", so "b" is the first hit and moves up. The others keep their order,
    // and "c" stays behind although it is on the same display.
    EXPECT_EQ(movedToFront(items, display, QString("D2")), (QList<Item>{{"b", "d2"}, {"a", "D1"}, {"c", "D2"}}));
}
