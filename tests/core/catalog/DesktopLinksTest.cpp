/*
 * Joins desktops on different displays under one shared link key and parts them again, checking
 * what the catalog shows at each step. The tests put names and links in the store before opening
 * the catalog, act through c.links(), then read the effect back from the catalog, the store and
 * the onLinked callback. A member's own record stays in the store beside the shared one, so ending
 * or replacing a link can bring its old name back.
 */
#include "CatalogTestSupport.h"

#include "core/catalog/DisplayLink.h"

using namespace vorlune;
using namespace vorlune::testing;

// The links of the catalog's desktops, read and made through the catalog they belong to.
class DesktopLinksTest : public CatalogTest {};

TEST_F(DesktopLinksTest, LinkingSharesTheFirstDesktopsNameAndUnlinkingGivesEachItsOwnBack)
{
    store->setRecord(named("Mail", {"post"}), "S1");
    DesktopCatalog &c = open(DisplayLinkMode::linked);
    QList<std::pair<QString, QString>> linked;
    c.links().onLinked = [&](const QString &linkKey, const QString &spaceKey) { linked.append({linkKey, spaceKey}); };

    // The display is passed as "d2" but the group is stored under "D2": display ids match whatever
    // their case, and the stored spelling is the display's own.
    const auto key = c.links().link(desktop("S1"), "S12", "d2");
    ASSERT_TRUE(key);
    EXPECT_TRUE(DisplayLink::isLinkKey(*key));
    EXPECT_EQ(linked, (QList<std::pair<QString, QString>>{{*key, "S1"}}));
    EXPECT_EQ(c.activeLinkCount(), 1);
    // Once linked, the desktop goes by the link key, so a lookup by its space key finds nothing.
    // The desktop() helper still reaches it by that space key.
    EXPECT_EQ(c.desktopForKey("S1"), std::nullopt);
    EXPECT_EQ(desktop("S12").displayName(), "Mail");
    EXPECT_EQ(desktop("S12").record->aliases, QStringList{"post"});
    EXPECT_FALSE(desktop("S12").record->lastSeen);
    EXPECT_EQ(store->links().value(*DisplayLink::idFromKey(*key)), (QMap<QString, QString>{{"D1", "S1"}, {"D2", "S12"}}));

    c.links().unlinkLinkId(*DisplayLink::idFromKey(*key), "D9");
    EXPECT_EQ(c.activeLinkCount(), 1) << "a display outside the group changes nothing";
    // Taking one display out of a group of two ends the whole link and removes its record. S1
    // returns to its own "Mail", while S12, which had no record of its own, returns to its
    // position label.
    c.links().unlinkLinkId(*DisplayLink::idFromKey(*key), "d1");
    EXPECT_EQ(c.activeLinkCount(), 0);
    EXPECT_FALSE(store->recordForKey(*key));
    EXPECT_EQ(desktop("S1").displayName(), "Mail");
    EXPECT_EQ(desktop("S12").displayName(), "Desktop 2");
}

TEST_F(DesktopLinksTest, LinkingIsRefusedUnlessThePartnerIsOnTheOtherNamedDisplay)
{
    DesktopCatalog &c = open(DisplayLinkMode::linked);
    int linked = 0;
    c.links().onLinked = [&](const QString &, const QString &) { ++linked; };
    // Three ways to miss: S12 exists but not on D1, S2 is on S1's own display, and S99 does not
    // exist at all. They share one error, and a refusal must neither call onLinked nor store
    // anything.
    EXPECT_EQ(c.links().link(desktop("S1"), "S12", "D1").error(), LinkError::notOnOtherDisplay());
    EXPECT_EQ(c.links().link(desktop("S1"), "S2", "D1").error(), LinkError::notOnOtherDisplay());
    EXPECT_EQ(c.links().link(desktop("S1"), "S99", "D2").error(), LinkError::notOnOtherDisplay());
    EXPECT_EQ(linked, 0);
    EXPECT_FALSE(c.hasStoredLinks());
}

TEST_F(DesktopLinksTest, RelinkingMovesADesktopToItsNewGroup)
{
    provider.current.displays.append(displayWith("D3", {userSpace(21), userSpace(22)}));
    store->setRecord(named("A"), "S1");
    store->setRecord(named("B"), "S11");
    DesktopCatalog &c = open(DisplayLinkMode::linked);
    const auto ab = c.links().link(desktop("S1"), "S11", "D2");
    // The new name belongs to the link's record, not to S1's. That is why the next group starts
    // from "A" and not from "Pair name", and why S11 gets "B" back.
    ASSERT_TRUE(c.rename(*ab, "Pair name"));
    const auto ac = c.links().link(desktop("S1"), "S21", "D3");
    ASSERT_TRUE(ac);
    EXPECT_FALSE(store->recordForKey(*ab));
    EXPECT_EQ(desktop("S11").displayName(), "B");
    EXPECT_EQ(desktop("S21").displayName(), "A");
    EXPECT_EQ(store->links().size(), 1);

    // The same pair again: a new group from the first desktop's own record.
    const auto again = c.links().link(desktop("S1"), "S21", "D3");
    ASSERT_TRUE(again);
    EXPECT_NE(*again, *ac);
    EXPECT_FALSE(store->recordForKey(*ac));
    EXPECT_EQ(store->links().size(), 1);
}

TEST_F(DesktopLinksTest, LinkingNeverGivesADisplayTwoDesktopsOfOneName)
{
    store->setRecord(named("Mail"), "S1");
    store->setRecord(named("mail"), "S13");
    DesktopCatalog &c = open(DisplayLinkMode::linked);
    int linked = 0;
    c.links().onLinked = [&](const QString &, const QString &) { ++linked; };
    // Sharing "Mail" with S11 would put it on D2 beside S13's "mail", which counts as the same
    // name. The error quotes the name already there. When S13 is itself the partner, its name is
    // no obstacle.
    const auto refused = c.links().link(desktop("S1"), "S11", "D2");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), LinkError::duplicateName(NameError::duplicateOnDisplay("mail")));
    EXPECT_EQ(refused.error().description(), "Another desktop on this display is already called \"mail\".");
    EXPECT_EQ(linked, 0);
    EXPECT_FALSE(c.hasStoredLinks());
    // Linking with the same-named desktop itself is fine.
    EXPECT_TRUE(c.links().link(desktop("S1"), "S13", "D2"));
}

TEST_F(DesktopLinksTest, SameNamedDesktopsAreFoundAndLinkedInOneGo)
{
    provider.current.displays.append(displayWith("D3", {userSpace(21), fullscreenSpace(22)}));
    // S1 and S13 enter already linked, which leaves S21 without a free "Mail" partner, and "Solo"
    // occurs once. Only S2 and S12 can pair, because "Code" and "  CODE " are equal once spaces
    // and case are ignored.
    storeNames({
        {"Mail", "S1"}, {"Code", "S2"}, {"Solo", "S3"}, {"  CODE ", "S12"}, {"Mail", "S13"}, {"Mail", "S21"},
        {"Pair", "link:ABCD0123"},
    });
    store->setLink("ABCD0123", {{"D1", "S1"}, {"D2", "S13"}});
    DesktopCatalog &c = open(DisplayLinkMode::linked);

    EXPECT_EQ(c.links().unlinkedDesktopNamed("cOdE", "d2")->spaceKey, "S12");
    EXPECT_FALSE(c.links().unlinkedDesktopNamed("Mail", "D2")) << "linked desktops are not candidates";
    EXPECT_FALSE(c.links().unlinkedDesktopNamed("Desktop 2", "D3"));
    EXPECT_EQ(c.links().sameNameLinkCount(), 1);
    EXPECT_EQ(c.links().linkSameNamedDesktops(), 1);
    EXPECT_EQ(desktop("S2").key, desktop("S12").key);
    EXPECT_TRUE(desktop("S2").isLinked());
    EXPECT_EQ(c.links().sameNameLinkCount(), 0);

    // In independent mode there is nothing to count or link, even though the stored names still
    // match.
    c.setLinkMode(DisplayLinkMode::independent);
    EXPECT_EQ(c.links().sameNameLinkCount(), 0);
    EXPECT_EQ(c.links().linkSameNamedDesktops(), 0);
}

TEST_F(DesktopLinksTest, ACandidateNamedOnSeveralDisplaysIsLinkedWithTheSecond)
{
    provider.current.displays.append(displayWith("D3", {userSpace(21)}));
    // S21 is stored before S12, yet S1 pairs with S12, because the order of the displays decides
    // and D2 comes before D3. S21 then has no unlinked partner left and stays single.
    storeNames({{"Mail", "S1"}, {"Mail", "S21"}, {"Mail", "S12"}});
    DesktopCatalog &c = open(DisplayLinkMode::linked);
    EXPECT_EQ(c.links().linkSameNamedDesktops(), 1);
    EXPECT_EQ(desktop("S1").key, desktop("S12").key);
    EXPECT_FALSE(desktop("S21").isLinked());
}
