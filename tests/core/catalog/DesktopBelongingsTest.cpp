/*
 * Checks that what is stored under a desktop's key follows the desktop when its record moves to
 * another key, and goes away when the desktop is forgotten. An in-memory map plays the part of a
 * shortcut store and is registered as a holder before the catalog is built. The tests then compare
 * the places that have to agree: the record, the saved display order and the map.
 */
#include "CatalogTestSupport.h"

#include "core/catalog/DesktopBelongings.h"

using namespace vorlune;
using namespace vorlune::testing;

namespace {

// What a store keeping things under desktop keys (a shortcut, a note) holds.
struct KeptThings {
    QHash<QString, QString> byKey;

    // The callbacks capture this, so the object has to outlive the DesktopBelongings it is
    // registered with.
    DesktopBelongings::Holder holder()
    {
        return {[this](const QString &from, const QString &to) {
                    // A value already under the new key wins, and the old key goes either way:
                    // with OLD=x and S2=y, moving OLD to S2 leaves just S2=y.
                    if (byKey.contains(from) && !byKey.contains(to))
                        byKey.insert(to, byKey.value(from));
                    byKey.remove(from);
                },
                [this](const QString &key) { byKey.remove(key); }};
    }
};

class DesktopBelongingsTest : public CatalogTest {
protected:
    // The holder is added before the catalog exists because the catalog refreshes in its
    // constructor, and that refresh can already move records to new keys.
    DesktopCatalog &openWithBelongings()
    {
        belongings = std::make_unique<DesktopBelongings>(*store);
        belongings->addHolder(shortcuts.holder());
        catalog = std::make_unique<DesktopCatalog>(provider, *store, *belongings, DisplayLinkMode::independent, clock);
        return *catalog;
    }

    // Declared before belongings and so destroyed after it, which keeps the pointer captured by
    // the holder valid.
    KeptThings shortcuts;
    std::unique_ptr<DesktopBelongings> belongings;
};

} // namespace

TEST_F(DesktopBelongingsTest, ADesktopReattachedByPositionTakesEverythingAlong)
{
    DesktopRecord mail = named("Mail");
    // Index 1 of 3 on D1 is where S2 stands now, so the record of OLD moves to S2.
    mail.lastSeen = LastSeen{"D1", QString("Built-in"), 1, testNow, 3};
    store->setRecord(mail, "OLD");
    store->setOrder({"S3", "OLD", "S1"}, "D1");
    shortcuts.byKey.insert("OLD", "Alt+M");

    DesktopCatalog &c = openWithBelongings();
    EXPECT_EQ(c.desktopForKey("S2")->displayName(), "Mail");
    EXPECT_EQ(shortcuts.byKey, (QHash<QString, QString>{{"S2", "Alt+M"}}));
    EXPECT_EQ(store->orderForDisplay("D1"), (QStringList{"S3", "S2", "S1"}));
}

TEST_F(DesktopBelongingsTest, ANameAnotherDesktopOfTheDisplayCarriesIsNotReattached)
{
    DesktopRecord temp = named("Temp");
    temp.lastSeen = LastSeen{"D1", QString("Built-in"), 1, testNow, 3};
    store->setRecord(temp, "OLD");
    // S3 is on D1 too, and names are compared without regard to letter case, so giving "Temp" to
    // S2 would put the same name on D1 twice.
    store->setRecord(named("temp"), "S3");
    shortcuts.byKey.insert("OLD", "Alt+T");

    DesktopCatalog &c = openWithBelongings();
    EXPECT_FALSE(c.desktopForKey("S2")->hasRecord());
    ASSERT_EQ(c.orphans().size(), 1);
    EXPECT_EQ(c.orphans()[0].key, "OLD");
    EXPECT_EQ(shortcuts.byKey.value("OLD"), "Alt+T");
    // On the other display the name is free.
    temp.lastSeen = LastSeen{"D2", QString("Studio"), 1, testNow, 3};
    store->setRecord(temp, "OLD");
    c.refresh();
    EXPECT_EQ(c.desktopForKey("S12")->displayName(), "Temp");
}

TEST_F(DesktopBelongingsTest, AReattachedOrphanTakesEverythingAlongAndKeepsTheDesktopsPlace)
{
    store->setRecord(named("Mail"), "GONE");
    // The order holds both the old key and the target. S2 keeps its own third place and GONE drops
    // out, so the desktop does not jump to the front.
    store->setOrder({"GONE", "S3", "S2", "S1"}, "D1");
    shortcuts.byKey.insert("GONE", "Alt+M");
    DesktopCatalog &c = openWithBelongings();
    ASSERT_TRUE(c.reattachOrphan("GONE", "S2"));
    EXPECT_EQ(c.desktopForKey("S2")->displayName(), "Mail");
    EXPECT_EQ(shortcuts.byKey, (QHash<QString, QString>{{"S2", "Alt+M"}}));
    EXPECT_EQ(store->orderForDisplay("D1"), (QStringList{"S3", "S2", "S1"}));
}

TEST_F(DesktopBelongingsTest, AForgottenDesktopLeavesNothingBehind)
{
    storeNames({{"Mail", "S2"}, {"Code", "S12"}});
    store->setOrder({"S3", "S2", "S1"}, "D1");
    store->setOrder({"S12", "S11"}, "D2");
    shortcuts.byKey = {{"S2", "Alt+M"}, {"S12", "Alt+C"}};
    DesktopCatalog &c = openWithBelongings();

    // Forgetting the desktop clears the record, the order entry and the holder's value together;
    // forgetKey below takes the record alone.
    c.forgetDesktop("S2");
    EXPECT_FALSE(store->recordForKey("S2"));
    EXPECT_EQ(store->orderForDisplay("D1"), (QStringList{"S3", "S1"}));
    EXPECT_EQ(store->orderForDisplay("D2"), (QStringList{"S12", "S11"}));
    EXPECT_EQ(shortcuts.byKey, (QHash<QString, QString>{{"S12", "Alt+C"}}));

    // Removing a name alone keeps the rest.
    c.forgetKey("S12");
    EXPECT_FALSE(store->recordForKey("S12"));
    EXPECT_EQ(store->orderForDisplay("D2"), (QStringList{"S12", "S11"}));
    EXPECT_EQ(shortcuts.byKey.value("S12"), "Alt+C");
}
