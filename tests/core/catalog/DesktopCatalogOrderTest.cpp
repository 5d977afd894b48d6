/*
 * Checks how a display's saved order is stored, cleaned up and shown, and how the order of one
 * display is worked out from another's. An order is passed in shown keys, which may be link keys,
 * and kept in own keys. Following another display returns a proposed order without saving it, or
 * nullopt when there is nothing to do, so the caller passes the result to saveOrder.
 */
#include "CatalogTestSupport.h"

using namespace vorlune;
using namespace vorlune::testing;

TEST_F(CatalogTest, SavedOrdersUseOwnKeysAndForgetDisconnectedDisplays)
{
    store->setOrder({"X"}, "GONE");
    store->setRecord(named("Pair"), "link:ABCD0123");
    store->setLink("ABCD0123", {{"D1", "S3"}, {"D2", "S11"}});
    DesktopCatalog &c = open(DisplayLinkMode::linked);
    c.saveOrder({"link:ABCD0123", "nope", "S1"}, "d1");
    EXPECT_EQ(store->file().order, (StoredOrders{{"d1", {"S3", "S1"}}}));
    // The same link key stands for S11 here and for S3 on D1: the display decides which member is
    // meant.
    c.saveOrder({"link:ABCD0123", "S12"}, "D2");
    EXPECT_EQ(store->orderForDisplay("D2"), (QStringList{"S11", "S12"}));
    EXPECT_EQ(store->file().order->size(), 1) << "d1 is not the text of a connected display";
    c.saveOrder({"S3", "S1"}, "D1");
    EXPECT_EQ(keysOn("D1"), (QStringList{"link:ABCD0123", "S2", "S1"}));
    c.saveOrder({"a", "b"}, "D1");
    EXPECT_EQ(store->orderForDisplay("D1"), (QStringList{"a", "b"}));
    // An order can be saved for a display that is not connected, and its keys stay as given.
    c.saveOrder({"a"}, "D9");
    EXPECT_EQ(store->orderForDisplay("D9"), QStringList{"a"});
}

TEST_F(CatalogTest, AnotherDisplayFollowsAReorderedOneByLinkAndByName)
{
    for (int i = 0; i < 3; ++i)
        store->setLink(QStringLiteral("L%1").arg(i), {{"D1", QStringLiteral("S%1").arg(i + 1)},
                                                      {"D2", QStringLiteral("S%1").arg(i + 11)}});
    store->setOrder({"S13", "S11", "S12"}, "D2");
    DesktopCatalog &c = open(DisplayLinkMode::linked);
    EXPECT_EQ(c.alignLinkedOrderFrom("D1", "D2"), (QStringList{"link:L0", "link:L1", "link:L2"}));
    EXPECT_EQ(c.alignLinkedOrderFrom("D1", "d1"), std::nullopt);
    EXPECT_EQ(c.alignLinkedOrderFrom("D9", "D2"), std::nullopt);
    // Saving the proposal makes D2 match D1, which is why asking again gives nullopt.
    c.saveOrder(*c.alignLinkedOrderFrom("D1", "D2"), "D2");
    EXPECT_EQ(c.alignLinkedOrderFrom("D1", "D2"), std::nullopt) << "nothing left to change";
}

TEST_F(CatalogTest, FollowingByNameClaimsAndFillsLikePlacingAtTargets)
{
    // A: [Mail, Code, Notes, Web]; B: [full-screen, CODE, unnamed, mail, Code].
    provider.current.displays = {
        displayWith("A", {userSpace(1), userSpace(2), userSpace(3), userSpace(4)}),
        displayWith("B", {fullscreenSpace(10), userSpace(11), userSpace(12), userSpace(13), userSpace(14)}),
    };
    storeNames({{"Mail", "S1"}, {"Code", "S2"}, {"Notes", "S3"}, {"Web", "S4"}, {"CODE", "S11"}, {"mail", "S13"}});
    store->setRecord(named("Code"), "S14");   // second claim on position 1: joins the unmatched
    DesktopCatalog &c = open(DisplayLinkMode::linked);
    // Matched desktops take their counterpart's place first, then the others fill the gaps: S13 to
    // 0, S11 to 1, then S10, S12 and S14.
    EXPECT_EQ(c.alignLinkedOrderFrom("A", "B"), (QStringList{"S13", "S11", "S10", "S12", "S14"}));
    EXPECT_EQ(c.alignLinkedOrderFrom("B", "A"), (QStringList{"S3", "S2", "S4", "S1"}));

    provider.current.displays[1].spaces.resize(2);   // B: [full-screen, S11]
    c.refresh();
    // Code's counterpart stands at 1, within B's length; nothing changes.
    EXPECT_EQ(c.alignLinkedOrderFrom("A", "B"), std::nullopt);
    // Web's counterpart stands at 3, beyond B's length: it goes after the unmatched.
    store->setRecord(named("Web"), "S11");
    // The stored order has to differ from the expected one, or the answer would be nullopt.
    store->setOrder({"S11", "S10"}, "B");
    c.refresh();
    EXPECT_EQ(c.alignLinkedOrderFrom("A", "B"), (QStringList{"S10", "S11"}));
}
