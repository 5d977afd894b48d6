/*
 * Exercises linking desktops of different displays so that they share one record, and the display
 * orders that work with links. Linking stores a group, which maps display to desktop, and a shared
 * record under a link key; the members' own records stay underneath and show again after
 * unlinking. The later tests save orders given in link keys and work out how one display can
 * follow the order of another. The catalogs are opened in linked mode, since the independent mode
 * does not apply groups.
 */
#include "CatalogTestSupport.h"

#include "core/catalog/DisplayLink.h"

using namespace vorlune;
using namespace vorlune::testing;

TEST_F(CatalogTest, LinkingSharesTheFirstDesktopsNameAndUnlinkingGivesEachItsOwnBack)
{
    store->setRecord(named("Mail", {"post"}), "S1");
    DesktopCatalog &c = open(DisplayLinkMode::linked);
    QList<std::pair<QString, QString>> linked;
    // The second argument is the first desktop's own key, S1, whose record the group starts from.
    c.onLinked = [&](const QString &linkKey, const QString &spaceKey) { linked.append({linkKey, spaceKey}); };

    // The display is matched without regard to letter case: "d2" finds D2, and the group is stored
    // under "D2".
    const auto key = c.link(desktop("S1"), "S12", "d2");
    ASSERT_TRUE(key);
    EXPECT_TRUE(DisplayLink::isLinkKey(*key));
    EXPECT_EQ(linked, (QList<std::pair<QString, QString>>{{*key, "S1"}}));
    EXPECT_EQ(c.activeLinkCount(), 1);
    // S1 is now published under the link key, so a lookup by its own key finds nothing.
    EXPECT_EQ(c.desktopForKey("S1"), std::nullopt);
    EXPECT_EQ(desktop("S12").displayName(), "Mail");
    EXPECT_EQ(desktop("S12").record->aliases, QStringList{"post"});
    // The shared record is a copy of S1's without the last-seen place, since the pair does not
    // stand in one single place.
    EXPECT_FALSE(desktop("S12").record->lastSeen);
    EXPECT_EQ(store->links().value(*DisplayLink::idFromKey(*key)), (QMap<QString, QString>{{"D1", "S1"}, {"D2", "S12"}}));

    c.unlinkLinkId(*DisplayLink::idFromKey(*key), "D9");
    EXPECT_EQ(c.activeLinkCount(), 1) << "a display outside the group changes nothing";
    // Taking one member out of a pair leaves a single desktop, which is no link, so the whole
    // group and its record go.
    c.unlinkLinkId(*DisplayLink::idFromKey(*key), "d1");
    EXPECT_EQ(c.activeLinkCount(), 0);
    EXPECT_FALSE(store->recordForKey(*key));
    EXPECT_EQ(desktop("S1").displayName(), "Mail");
    EXPECT_EQ(desktop("S12").displayName(), "Desktop 2");
}

TEST_F(CatalogTest, LinkingIsRefusedUnlessThePartnerIsOnTheOtherNamedDisplay)
{
    DesktopCatalog &c = open(DisplayLinkMode::linked);
    int linked = 0;
    c.onLinked = [&](const QString &, const QString &) { ++linked; };
    // The three calls fail for different reasons: S12 is not on D1, S2 is on the same display as
    // S1, and S99 does not exist.
    EXPECT_EQ(c.link(desktop("S1"), "S12", "D1").error(), LinkError::notOnOtherDisplay());
    EXPECT_EQ(c.link(desktop("S1"), "S2", "D1").error(), LinkError::notOnOtherDisplay());
    EXPECT_EQ(c.link(desktop("S1"), "S99", "D2").error(), LinkError::notOnOtherDisplay());
    EXPECT_EQ(linked, 0);
    EXPECT_FALSE(c.hasStoredLinks());
}

// A desktop belongs to one group at a time, so linking S1 to S21 takes it out of its pair with S11
// and that pair dissolves.
TEST_F(CatalogTest, RelinkingMovesADesktopToItsNewGroup)
{
    provider.current.displays.append(displayWith("D3", {userSpace(21), userSpace(22)}));
    store->setRecord(named("A"), "S1");
    store->setRecord(named("B"), "S11");
    DesktopCatalog &c = open(DisplayLinkMode::linked);
    const auto ab = c.link(desktop("S1"), "S11", "D2");
    ASSERT_TRUE(c.rename(*ab, "Pair name"));
    const auto ac = c.link(desktop("S1"), "S21", "D3");
    ASSERT_TRUE(ac);
    EXPECT_FALSE(store->recordForKey(*ab));
    EXPECT_EQ(desktop("S11").displayName(), "B");
    // The new group is named from S1's own record, "A", and not from "Pair name", which belonged
    // to the dissolved group.
    EXPECT_EQ(desktop("S21").displayName(), "A");
    EXPECT_EQ(store->links().size(), 1);

    // The same pair again: a new group from the first desktop's own record.
    const auto again = c.link(desktop("S1"), "S21", "D3");
    ASSERT_TRUE(again);
    // Linking the same pair again makes a new link key, so a key kept from an earlier link is no
    // longer valid.
    EXPECT_NE(*again, *ac);
    EXPECT_FALSE(store->recordForKey(*ac));
    EXPECT_EQ(store->links().size(), 1);
}

// The shared name "Mail" would appear on D2 next to S13's "mail", so linking S1 with S11 is
// refused before anything is stored.
TEST_F(CatalogTest, LinkingNeverGivesADisplayTwoDesktopsOfOneName)
{
    store->setRecord(named("Mail"), "S1");
    store->setRecord(named("mail"), "S13");
    DesktopCatalog &c = open(DisplayLinkMode::linked);
    int linked = 0;
    c.onLinked = [&](const QString &, const QString &) { ++linked; };
    const auto refused = c.link(desktop("S1"), "S11", "D2");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), LinkError::duplicateName(NameError::duplicateOnDisplay("mail")));
    EXPECT_EQ(refused.error().description(), "Another desktop on this display is already called \"mail\".");
    EXPECT_EQ(linked, 0);
    EXPECT_FALSE(c.hasStoredLinks());
    // Linking with the same-named desktop itself is fine.
    EXPECT_TRUE(c.link(desktop("S1"), "S13", "D2"));
}

TEST_F(CatalogTest, SameNamedDesktopsAreFoundAndLinkedInOneGo)
{
    provider.current.displays.append(displayWith("D3", {userSpace(21), fullscreenSpace(22)}));
    // Of these, "Code" on S2 and "  CODE " on S12 can be paired. S1 and S13 are linked already,
    // which leaves S21 as the one free "Mail", and "Solo" has no namesake.
    storeNames({
        {"Mail", "S1"}, {"Code", "S2"}, {"Solo", "S3"}, {"  CODE ", "S12"}, {"Mail", "S13"}, {"Mail", "S21"},
        {"Pair", "link:ABCD0123"},
    });
    store->setLink("ABCD0123", {{"D1", "S1"}, {"D2", "S13"}});
    DesktopCatalog &c = open(DisplayLinkMode::linked);

    // Letter case and surrounding spaces do not count in the name, nor does letter case in the
    // display.
    EXPECT_EQ(c.unlinkedDesktopNamed("cOdE", "d2")->spaceKey, "S12");
    EXPECT_FALSE(c.unlinkedDesktopNamed("Mail", "D2")) << "linked desktops are not candidates";
    EXPECT_FALSE(c.unlinkedDesktopNamed("Desktop 2", "D3"));
    EXPECT_EQ(c.sameNameLinkCount(), 1);
    EXPECT_EQ(c.linkSameNamedDesktops(), 1);
    EXPECT_EQ(desktop("S2").key, desktop("S12").key);
    EXPECT_TRUE(desktop("S2").isLinked());
    EXPECT_EQ(c.sameNameLinkCount(), 0);

    // In independent mode nothing is offered or linked, whatever the names.
    c.setLinkMode(DisplayLinkMode::independent);
    EXPECT_EQ(c.sameNameLinkCount(), 0);
    EXPECT_EQ(c.linkSameNamedDesktops(), 0);
}

// S21 is stored before S12, but D2 comes before D3 among the displays, so S1 is linked with S12
// and S21 stays alone.
TEST_F(CatalogTest, ACandidateNamedOnSeveralDisplaysIsLinkedWithTheSecond)
{
    provider.current.displays.append(displayWith("D3", {userSpace(21)}));
    storeNames({{"Mail", "S1"}, {"Mail", "S21"}, {"Mail", "S12"}});
    DesktopCatalog &c = open(DisplayLinkMode::linked);
    EXPECT_EQ(c.linkSameNamedDesktops(), 1);
    EXPECT_EQ(desktop("S1").key, desktop("S12").key);
    EXPECT_FALSE(desktop("S21").isLinked());
}

// Orders arrive in the keys the catalog shows and are stored in the desktops' own keys, so they
// still hold after a link is dissolved. Saving also throws out orders of displays that are not
// connected.
TEST_F(CatalogTest, SavedOrdersUseOwnKeysAndForgetDisconnectedDisplays)
{
    store->setOrder({"X"}, "GONE");
    store->setRecord(named("Pair"), "link:ABCD0123");
    store->setLink("ABCD0123", {{"D1", "S3"}, {"D2", "S11"}});
    DesktopCatalog &c = open(DisplayLinkMode::linked);
    c.saveOrder({"link:ABCD0123", "nope", "S1"}, "d1");
    // The link key became S3, "nope" was dropped as unknown, and the order of GONE went. The
    // display's text is stored as it was passed.
    EXPECT_EQ(store->file().order, (StoredOrders{{"d1", {"S3", "S1"}}}));
    c.saveOrder({"link:ABCD0123", "S12"}, "D2");
    EXPECT_EQ(store->orderForDisplay("D2"), (QStringList{"S11", "S12"}));
    EXPECT_EQ(store->file().order->size(), 1) << "d1 is not the text of a connected display";
    c.saveOrder({"S3", "S1"}, "D1");
    // S2 is missing from the saved order and still stands in the middle, where the window manager
    // has it.
    EXPECT_EQ(keysOn("D1"), (QStringList{"link:ABCD0123", "S2", "S1"}));
    // With no known key among them the keys are stored as given, unlike "nope" above, which stood
    // next to known ones.
    c.saveOrder({"a", "b"}, "D1");
    EXPECT_EQ(store->orderForDisplay("D1"), (QStringList{"a", "b"}));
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
    // L0 to L2 pair S1 with S11, S2 with S12 and S3 with S13, so D2 is to take on D1's order in
    // place of S13, S11, S12.
    EXPECT_EQ(c.alignLinkedOrderFrom("D1", "D2"), (QStringList{"link:L0", "link:L1", "link:L2"}));
    // Both texts mean the same display, and a display has nothing to follow in itself.
    EXPECT_EQ(c.alignLinkedOrderFrom("D1", "d1"), std::nullopt);
    EXPECT_EQ(c.alignLinkedOrderFrom("D9", "D2"), std::nullopt);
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
    // S13 takes Mail's place 0 and S11 takes Code's place 1. The rest, S10, S12 and S14, fill
    // places 2 to 4 in the order they had.
    EXPECT_EQ(c.alignLinkedOrderFrom("A", "B"), (QStringList{"S13", "S11", "S10", "S12", "S14"}));
    // Code stands at 1 in B and mail at 3, so S2 and S1 go there, and the unmatched S3 and S4 fill
    // 0 and 2.
    EXPECT_EQ(c.alignLinkedOrderFrom("B", "A"), (QStringList{"S3", "S2", "S4", "S1"}));

    provider.current.displays[1].spaces.resize(2);   // B: [full-screen, S11]
    c.refresh();
    // Code's counterpart stands at 1, within B's length; nothing changes.
    EXPECT_EQ(c.alignLinkedOrderFrom("A", "B"), std::nullopt);
    // Web's counterpart stands at 3, beyond B's length: it goes after the unmatched.
    store->setRecord(named("Web"), "S11");
    // Puts B out of the expected order first; otherwise the answer would be nullopt, as there
    // would be nothing to change.
    store->setOrder({"S11", "S10"}, "B");
    c.refresh();
    EXPECT_EQ(c.alignLinkedOrderFrom("A", "B"), (QStringList{"S10", "S11"}));
}
