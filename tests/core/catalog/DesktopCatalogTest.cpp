/*
 * Follows the catalog from reading the provider to publishing sections, orphans and link counts. A
 * refresh takes a snapshot; on success the catalog builds its sections from the snapshot and the
 * stored records, or just moves the current-desktop mark if nothing else changed, and on failure
 * it keeps the last good state. The tests change the provider or the store, call refresh and
 * compare the published state, the signals and the refresh and rebuild counters. Later ones cover
 * the queries and what triggers a refresh: system events and a periodic timer.
 */
#include "CatalogTestSupport.h"

#include "core/spaces/SystemEvents.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <functional>

using namespace vorlune;
using namespace vorlune::testing;
using namespace std::chrono_literals;

namespace {

// Qt timers fire while an event loop runs, so the tests that wait on real timers spin one here
// instead of sleeping. The test clock has no part in this.
void runEventLoopFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

TEST_F(CatalogTest, ConstructionRefreshesOnceWithoutCallingOnRefresh)
{
    DesktopCatalog &c = open();
    EXPECT_EQ(c.refreshCount(), 1);
    EXPECT_EQ(provider.reads, 1);
    EXPECT_EQ(c.displays().size(), 2);
    EXPECT_TRUE(c.snapshot());
    EXPECT_FALSE(c.lastError());

    // A failed first read still counts as a refresh, and leaves the new catalog with an error and
    // no displays.
    provider.failure = SpaceKitError::enumerationFailed();
    DesktopCatalog failing(provider, *store, DisplayLinkMode::independent);
    EXPECT_TRUE(failing.displays().isEmpty());
    EXPECT_EQ(failing.lastError(), SpaceKitError::enumerationFailed());
    EXPECT_EQ(failing.refreshCount(), 1);
}

// Listeners may rely on this order. The refresh count comes last, so whoever waits for it finds
// the rest already up to date.
TEST_F(CatalogTest, RefreshPublishesInItsContractualOrder)
{
    DesktopCatalog &c = open();
    QStringList events;
    QObject::connect(&c, &DesktopCatalog::snapshotChanged, [&] { events << "snapshot"; });
    QObject::connect(&c, &DesktopCatalog::lastErrorChanged, [&] { events << "lastError"; });
    QObject::connect(&c, &DesktopCatalog::displaysChanged, [&] { events << "displays"; });
    QObject::connect(&c, &DesktopCatalog::activeLinkCountChanged, [&] { events << "activeLinkCount"; });
    QObject::connect(&c, &DesktopCatalog::orphansChanged, [&] { events << "orphans"; });
    QObject::connect(&c, &DesktopCatalog::refreshCountChanged, [&] { events << "refreshCount"; });
    c.onRefresh = [&](const SpaceSnapshot &) { events << "onRefresh"; };

    c.refresh();
    EXPECT_EQ(events, (QStringList{"snapshot", "lastError", "displays", "activeLinkCount", "orphans", "onRefresh",
                                   "refreshCount"}));
    events.clear();
    provider.failure = SpaceKitError::ewmhUnavailable();
    c.refresh();
    // A failure publishes the error and the count alone, and onRefresh is not called because there
    // is no new snapshot.
    EXPECT_EQ(events, (QStringList{"lastError", "refreshCount"}));
    events.clear();
    // Rebuilding from a given snapshot is not a refresh, so neither the snapshot, the error nor
    // the count is announced.
    c.rebuildFrom(*c.snapshot());
    EXPECT_EQ(events, (QStringList{"displays", "activeLinkCount", "orphans"}));
}

TEST_F(CatalogTest, FailedRefreshKeepsTheLastGoodState)
{
    store->setRecord(named("Gone"), "S99");
    DesktopCatalog &c = open();
    const auto displays = c.displays();
    const auto orphans = c.orphans();
    const auto snapshot = c.snapshot();
    provider.failure = SpaceKitError::enumerationFailed();
    // The provider changes along with the failure, so the checks below would notice if the new
    // state leaked through.
    provider.current.displays.removeLast();
    c.refresh();
    EXPECT_EQ(c.displays(), displays);
    EXPECT_EQ(c.orphans(), orphans);
    EXPECT_EQ(c.snapshot(), snapshot);
    EXPECT_EQ(c.lastError(), SpaceKitError::enumerationFailed());
    EXPECT_EQ(c.refreshCount(), 2);
    provider.failure.reset();
    c.refresh();
    EXPECT_FALSE(c.lastError());
    // The first good read afterwards picks up the display that had gone in the meantime.
    EXPECT_EQ(c.displays().size(), 1);
}

TEST_F(CatalogTest, SectionsCarryNamesKeysNumbersAndOrder)
{
    provider.current.displays = {
        displayWith("D1", {userSpace(1), fullscreenSpace(2, "Editor"), userSpace(3), userSpace(4)}, 3),
        displayWith("Main", {userSpace(5)}),
        displayWith("D3", {Space{SpaceId{7}, QString(), SpaceKind::system, 0, std::nullopt, std::nullopt}}),
    };
    // With just D1 named by the provider, "Main" falls back to "All Displays" and D3 to "Display".
    provider.names = {{"D1", "Built-in"}};
    store->setRecord(named("Mail"), "S4");
    // The third desktop first: it becomes number 1; the full-screen one takes no number.
    store->setOrder({"S3", "S1"}, "D1");
    DesktopCatalog &c = open();

    ASSERT_EQ(c.displays().size(), 3);
    EXPECT_EQ(c.displays()[0].name, "Built-in");
    EXPECT_EQ(c.displays()[1].name, "All Displays");
    EXPECT_EQ(c.displays()[2].name, "Display");
    EXPECT_EQ(keysOn("D1"), (QStringList{"S3", "fullscreen:org.Editor", "S1", "S4"}));
    // Unnamed desktops are called by their place in the window manager's order, as pagers number them.
    EXPECT_EQ(namesOn("D1"), (QStringList{"Desktop 2", "Editor", "Desktop 1", "Mail"}));
    EXPECT_TRUE(c.desktopsOnDisplay("D1")[0].isCurrent);
    // userNumber counts ordinary desktops in the shown order: S3 is 1, S1 is 2 and S4 is 3. The
    // label of S3 stays "Desktop 2", because labels count in the window manager's order.
    EXPECT_EQ(c.desktopsOnDisplay("D1")[0].userNumber, 1);
    EXPECT_EQ(c.desktopsOnDisplay("D1")[0].position, 2);
    EXPECT_EQ(c.desktopsOnDisplay("D1")[3].userNumber, 3);
    EXPECT_EQ(keysOn("D3"), QStringList{"unkeyed:7"});
    EXPECT_EQ(c.desktopsOnDisplay("D3")[0].spaceKey, "unkeyed:7");
    EXPECT_EQ(c.desktopsOnDisplay("D3")[0].userNumber, std::nullopt);
}

// This stored place is what later lets a record follow a desktop whose key changes: display, index
// from zero and the number of desktops there. Desktops without a record do not get one just for
// being seen.
TEST_F(CatalogTest, RebuildRecordsWhereNamedDesktopsWereSeen)
{
    store->setRecord(named("Mail"), "S2");
    open();
    const auto seen = store->recordForKey("S2")->lastSeen;
    EXPECT_EQ(seen, (LastSeen{"D1", QString("Built-in"), 1, testNow, 3}));
    EXPECT_FALSE(store->recordForKey("S1"));
}

TEST_F(CatalogTest, OrphansAreSortedByNameIgnoringCase)
{
    // S1 is present and link records do not count as orphans, so "Here" and "Pair" are missing
    // from the result.
    storeNames({{"beta", "X1"}, {"Alpha", "X2"}, {"alpha 2", "X3"}, {"Here", "S1"}, {"Pair", "link:ABCD0123"}});
    DesktopCatalog &c = open();
    QStringList names;
    for (const Orphan &orphan : c.orphans())
        names << orphan.record.name;
    EXPECT_EQ(names, (QStringList{"Alpha", "alpha 2", "beta"}));
}

// A key can change while the desktop stays where it was. The record then moves to the unnamed
// desktop at the same index of the same display, provided the number of desktops there is
// unchanged.
TEST_F(CatalogTest, RecordsFollowADesktopWhoseIdentityChangedAtTheSamePlace)
{
    DesktopRecord mail = named("Mail");
    // The lower-case "d1" still matches display D1.
    mail.lastSeen = LastSeen{"d1", QString("Built-in"), 1, testNow, 3};
    DesktopRecord also = named("Also");
    also.lastSeen = mail.lastSeen;
    DesktopRecord code = named("Code");
    // The missing display name does not hinder the match, which goes by uuid, index and count.
    code.lastSeen = LastSeen{"D2", std::nullopt, 2, testNow, 3};
    store->setRecord(mail, "OLD-A");   // met first: takes S2
    store->setRecord(also, "OLD-B");   // same place, already claimed: stays an orphan
    store->setRecord(code, "OLD-C");   // S13 on D2
    store->setOrder({"OLD-C", "S11"}, "D2");
    DesktopCatalog &c = open();
    EXPECT_EQ(c.desktopForKey("S2")->displayName(), "Mail");
    EXPECT_EQ(c.desktopForKey("S13")->displayName(), "Code");
    // The saved order is rewritten along with the record: OLD-C became S13 and kept its first
    // place.
    EXPECT_EQ(store->orderForDisplay("D2"), (QStringList{"S13", "S11"}));
    ASSERT_EQ(c.orphans().size(), 1);
    EXPECT_EQ(c.orphans()[0].key, "OLD-B");
}

TEST_F(CatalogTest, RecordsDoNotMoveWhenThePlaceDoesNotMatch)
{
    struct Case { const char *what; QString key; LastSeen seen; };
    // Each row breaks one condition of the move. With a count of 4 against 3 now, for example,
    // index 1 may mean a different desktop than before.
    const Case cases[] = {
        {"one Space more", "OLD", LastSeen{"D1", std::nullopt, 1, testNow, 4}},
        {"no count", "OLD", LastSeen{"D1", std::nullopt, 1, testNow, std::nullopt}},
        {"target named", "OLD", LastSeen{"D1", std::nullopt, 0, testNow, 3}},
        {"display gone", "OLD", LastSeen{"D9", std::nullopt, 1, testNow, 3}},
        {"full-screen key", "fullscreen:org.Gone", LastSeen{"D1", std::nullopt, 1, testNow, 3}},
        {"link key", "link:GONE0001", LastSeen{"D1", std::nullopt, 1, testNow, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one store, so the records of the case before are cleared first.
        store->withLock([](NameStore::Locked &locked) { locked.file().desktops.clear(); });
        // Naming S1 sets up the "target named" row, whose index 0 points at S1; the other rows on
        // D1 point at the unnamed S2.
        store->setRecord(named("Here"), "S1");
        DesktopRecord record = named("Moved?");
        record.lastSeen = c.seen;
        store->setRecord(record, c.key);
        open();
        EXPECT_TRUE(store->recordForKey(c.key));
        EXPECT_FALSE(store->recordForKey("S2"));
    }
}

// Own records and the shared record exist side by side, and the mode decides which of them shows.
// Neither counts as an orphan while the other is in use.
TEST_F(CatalogTest, LinkedPairsShareOneRecordOnlyInLinkedMode)
{
    store->setRecord(named("Own"), "S1");
    store->setRecord(named("Pair"), "link:ABCD0123");
    store->setLink("ABCD0123", {{"D1", "S1"}, {"D2", "S12"}});

    DesktopCatalog &c = open(DisplayLinkMode::linked);
    EXPECT_EQ(c.activeLinkCount(), 1);
    // The members come in the order of their displays.
    const QList<Desktop> pair = c.desktopsWithKey("link:ABCD0123");
    ASSERT_EQ(pair.size(), 2);
    EXPECT_EQ(pair[0].spaceKey, "S1");
    EXPECT_EQ(pair[1].spaceKey, "S12");
    EXPECT_EQ(pair[1].displayName(), "Pair");
    EXPECT_FALSE(store->recordForKey("S1")->lastSeen) << "linked desktops get no last-seen place";
    EXPECT_TRUE(c.orphans().isEmpty());

    c.setLinkMode(DisplayLinkMode::independent);
    EXPECT_EQ(c.activeLinkCount(), 0);
    EXPECT_EQ(c.desktopForKey("S1")->displayName(), "Own");
    EXPECT_TRUE(c.desktopsWithKey("link:ABCD0123").isEmpty());
    EXPECT_TRUE(c.orphans().isEmpty());

    // One display unplugged: the other keeps the link key, but nothing is live.
    c.setLinkMode(DisplayLinkMode::linked);
    provider.current.displays.removeLast();
    c.refresh();
    EXPECT_EQ(c.desktopForKey("link:ABCD0123")->spaceKey, "S1");
    // A link is live while at least two of its members are present.
    EXPECT_EQ(c.activeLinkCount(), 0);
}

TEST_F(CatalogTest, AGroupWhoseMemberMovedToAnotherDisplayDoesNotApply)
{
    store->setRecord(named("Pair"), "link:ABCD0123");
    // A group applies when its members are on the displays it names. D2 is given as the place of
    // S2, which is on D1, so both desktops keep their own keys.
    store->setLink("ABCD0123", {{"D1", "S1"}, {"D2", "S2"}});   // S2 is on D1
    DesktopCatalog &c = open(DisplayLinkMode::linked);
    EXPECT_EQ(c.desktopForKey("S1")->key, "S1");
    EXPECT_EQ(c.desktopForKey("S2")->key, "S2");
    EXPECT_TRUE(c.desktopsWithKey("link:ABCD0123").isEmpty());
}

TEST_F(CatalogTest, TheSharedMainDisplayNeverLinks)
{
    // With "Main" as the sole display there is no second display to link to, whatever the store
    // says.
    provider.current.displays = {displayWith("Main", {userSpace(1), userSpace(2)})};
    store->setLink("ABCD0123", {{"Main", "S1"}, {"Other", "S9"}});
    DesktopCatalog &c = open(DisplayLinkMode::linked);
    EXPECT_EQ(c.desktopForKey("S1")->key, "S1");
    EXPECT_FALSE(c.canLinkDisplays());
}

TEST_F(CatalogTest, LinkModeChangesRebuildOnlyWhenTheModeDiffers)
{
    DesktopCatalog &c = open();
    int rebuilds = 0;
    QObject::connect(&c, &DesktopCatalog::displaysChanged, [&] { ++rebuilds; });
    c.setLinkMode(DisplayLinkMode::independent);
    EXPECT_EQ(rebuilds, 0);
    c.setLinkMode(DisplayLinkMode::linked);
    EXPECT_EQ(rebuilds, 1);

    provider.failure = SpaceKitError::enumerationFailed();
    // This catalog has no snapshot because its first read failed, so a change of mode has nothing
    // to rebuild from.
    DesktopCatalog empty(provider, *store, DisplayLinkMode::independent);
    int emptyRebuilds = 0;
    QObject::connect(&empty, &DesktopCatalog::displaysChanged, [&] { ++emptyRebuilds; });
    empty.setLinkMode(DisplayLinkMode::linked);
    EXPECT_EQ(emptyRebuilds, 0);
}

// A member can be missing for a moment, so it is dropped once it has been gone for five seconds.
// D2 itself is still there, unlike an unplugged display, whose links are kept.
TEST_F(CatalogTest, LinkMembersMissingFiveSecondsArePrunedAtRebuild)
{
    store->setRecord(named("Pair"), "link:ABCD0123");
    store->setLink("ABCD0123", {{"D1", "S1"}, {"D2", "S12"}});
    DesktopCatalog &c = open(DisplayLinkMode::linked);
    provider.current.displays[1].spaces.removeAt(1);   // S12 gone, D2 still there
    // The first refresh without S12, from which the five seconds run.
    c.refresh();
    // At 4.999 s the group is still kept; at 5 s it is pruned, and with one member left it goes
    // entirely, shared record included.
    clock->setWallNow(testNow.addMSecs(4999));
    c.refresh();
    EXPECT_TRUE(c.hasStoredLinks());
    clock->setWallNow(testNow.addSecs(5));
    c.refresh();
    EXPECT_FALSE(c.hasStoredLinks());
    EXPECT_FALSE(store->recordForKey("link:ABCD0123"));
    c.refresh();
    EXPECT_EQ(c.desktopForKey("S1")->key, "S1");
}

// Switching desktops is frequent, so the catalog just moves the current mark in its sections when
// nothing else differs. Listeners still get displaysChanged.
TEST_F(CatalogTest, ASwitchMarksTheNewCurrentDesktopWithoutRebuilding)
{
    store->setRecord(named("Mail"), "S2");
    DesktopCatalog &c = open();
    ASSERT_EQ(c.refreshCount(), 1);
    c.refresh();   // the record's first sighting was stored: one rebuild takes it in
    const int rebuilds = c.rebuildCount();
    int displaysChanged = 0;
    QObject::connect(&c, &DesktopCatalog::displaysChanged, [&] { ++displaysChanged; });

    provider.current.displays[0].currentId = SpaceId{2};
    provider.current.displays[1].currentId = SpaceId{13};
    c.refresh();
    EXPECT_EQ(c.rebuildCount(), rebuilds);
    EXPECT_EQ(displaysChanged, 1);
    EXPECT_EQ(c.currentDesktopOnDisplay("D1")->spaceKey, "S2");
    EXPECT_EQ(c.currentDesktopOnDisplay("D2")->spaceKey, "S13");
    EXPECT_EQ(c.snapshot(), provider.current);
    // What a catalog built afresh from the same desktops shows.
    const QList<DisplayDesktops> followed = c.displays();
    c.rebuildFrom(*c.snapshot());
    EXPECT_EQ(c.displays(), followed);
}

// The counterpart of the test above: each change comes together with a switch, and the quick path
// must not hide it.
TEST_F(CatalogTest, ARefreshRebuildsWhenMoreThanTheCurrentDesktopChanged)
{
    struct Case {
        const char *what;
        std::function<void()> change;
        std::function<void()> check;
    };
    const QList<Case> cases{
        {"a desktop added", [this] { provider.current.displays[0].spaces.append(userSpace(4)); },
         [this] { EXPECT_EQ(keysOn("D1").size(), 4); }},
        {"a desktop's identity changed",
         [this] { provider.current.displays[0].spaces[2].uuid = QStringLiteral("S9"); },
         [this] { EXPECT_EQ(keysOn("D1").last(), "S9"); }},
        {"a name stored behind the catalog's back", [this] { store->setRecord(named("Mail"), "S3"); },
         [this] { EXPECT_EQ(namesOn("D1").last(), "Mail"); }},
        {"a display renamed", [this] { provider.names["D2"] = QStringLiteral("Desk"); },
         [this] { EXPECT_EQ(catalog->displays()[1].name, "Desk"); }},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &test = cases[i];
        SCOPED_TRACE(test.what);
        // The old catalog goes first, as it works on a reference to the store replaced next.
        catalog.reset();
        // A file of its own for each case keeps records from one case out of the next.
        store = std::make_unique<NameStore>(dir.path() + QStringLiteral("/desktops-%1.json").arg(i),
                                            NameStore::Options{std::chrono::seconds(60), clock});
        provider.current.displays = {displayWith("D1", {userSpace(1), userSpace(2), userSpace(3)}),
                                     displayWith("D2", {userSpace(11), userSpace(12), userSpace(13)})};
        provider.names = {{"D1", "Built-in"}, {"D2", "Studio"}};
        DesktopCatalog &c = open();
        const int rebuilds = c.rebuildCount();
        test.change();
        // The switch and the other change reach the catalog in one refresh, which must rebuild
        // once and still mark S2 as current.
        provider.current.displays[0].currentId = SpaceId{2};
        c.refresh();
        EXPECT_EQ(c.rebuildCount(), rebuilds + 1);
        EXPECT_EQ(c.currentDesktopOnDisplay("D1")->spaceKey, "S2");
        test.check();
    }
}

TEST_F(CatalogTest, QueriesReadThePublishedSections)
{
    store->setRecord(named("Pair"), "link:ABCD0123");
    store->setLink("ABCD0123", {{"D1", "S1"}, {"D2", "S11"}});
    provider.current.displays[1].currentId = SpaceId{12};
    provider.focus = DisplayId{"D2"};
    DesktopCatalog &c = open(DisplayLinkMode::linked);

    EXPECT_EQ(c.allDesktops().size(), 6);
    // S1 and S11 share a key and count once, so six desktops give five.
    EXPECT_EQ(c.uniqueDesktops().size(), 5);
    EXPECT_EQ(c.desktopsWithKey("S2").size(), 1);
    EXPECT_TRUE(c.desktopsWithKey("nothing").isEmpty());
    // Of the two members sharing the key, the one on the first display is returned.
    EXPECT_EQ(c.desktopForKey("link:ABCD0123")->display.uuid, "D1");
    const auto unique = c.uniqueDisplays();
    ASSERT_EQ(unique.size(), 2);
    // S11 is already listed under D1, so D2 has S12 and S13 left.
    EXPECT_EQ(unique[1].desktops.size(), 2);
    EXPECT_EQ(c.sectionTitleFor(c.displays()[1]), "Studio, and the desktops linked to it");
    EXPECT_TRUE(c.canLinkDisplays());
    // The count per display still includes the linked desktop.
    EXPECT_EQ(c.userDesktopCountsPerDisplay()[1].second, 3);
    EXPECT_EQ(c.currentDesktopOnDisplay("d2")->spaceKey, "S12");
    EXPECT_FALSE(c.currentDesktopOnDisplay("D9"));
    EXPECT_TRUE(c.desktopsOnDisplay("D9").isEmpty());
    EXPECT_EQ(c.currentDesktop()->spaceKey, "S12");
    provider.focus.reset();
    // Without a focused display the current desktop of the first display is taken.
    EXPECT_EQ(c.currentDesktop()->spaceKey, "S1");
    EXPECT_EQ(c.links().linkPartnerOf(c.desktopsOnDisplay("D1")[0], "d2")->spaceKey, "S11");
    EXPECT_FALSE(c.links().linkPartnerOf(c.desktopsOnDisplay("D1")[1], "D2"));

    // Two displays whose only desktops are the linked pair list it once.
    provider.current.displays = {displayWith("D1", {userSpace(1)}), displayWith("D2", {userSpace(11)})};
    c.refresh();
    // D2's one desktop is already listed under D1, which would leave its section empty, so the
    // section is left out.
    EXPECT_EQ(c.uniqueDisplays().size(), 1);
    c.setLinkMode(DisplayLinkMode::independent);
    EXPECT_EQ(c.uniqueDisplays(), c.displays());
    EXPECT_EQ(c.sectionTitleFor(c.displays()[1]), "Studio");
    EXPECT_FALSE(c.canLinkDisplays());
}

// The refresh counter shows which events lead to a read: desktop and screen changes do so at once,
// waking does so after wakeDelay.
TEST_F(CatalogTest, SystemEventsRefreshAndWakeWaitsFirst)
{
    DesktopCatalog &c = open();
    c.wakeDelay = 20ms;
    SystemEvents events;
    c.startObserving(events);
    c.startObserving(events);   // replaces, never duplicates
    emit events.activeDesktopChanged();
    EXPECT_EQ(c.refreshCount(), 2);
    emit events.screenChanged();
    EXPECT_EQ(c.refreshCount(), 3);
    emit events.woke();
    // Nothing has run the event loop since the wake, so its delayed refresh is still to come.
    EXPECT_EQ(c.refreshCount(), 3);
    // Ten times the 20 ms delay, and still one refresh, which brings the count to 4.
    runEventLoopFor(200ms);
    EXPECT_EQ(c.refreshCount(), 4);
    c.stopObserving();
    emit events.activeDesktopChanged();
    EXPECT_EQ(c.refreshCount(), 4);
}

// Requests are kept by owner name, and the timer runs as long as one owner is left. An owner that
// stops does not switch it off for the others.
TEST_F(CatalogTest, PeriodicRefreshRunsWhileAnyOwnerWantsIt)
{
    DesktopCatalog &c = open();
    c.startPeriodicRefresh(false, 2s, "board");
    EXPECT_FALSE(c.isPeriodicRefreshRunning());
    c.startPeriodicRefresh(true, 2s, "board");
    c.startPeriodicRefresh(true, 2s, "settings");
    c.startPeriodicRefresh(false, 2s, "board");
    EXPECT_TRUE(c.isPeriodicRefreshRunning()) << "the settings window still wants it";
    // A repeated start by the same owner changes the interval.
    c.startPeriodicRefresh(true, 10ms, "settings");
    EXPECT_EQ(c.periodicRefreshInterval(), 10ms);
    const int before = c.refreshCount();
    runEventLoopFor(200ms);
    // How many ticks fit into 200 ms depends on the machine, so the test asks just for more than
    // before.
    EXPECT_GT(c.refreshCount(), before);
    c.startPeriodicRefresh(false, 10ms, "settings");
    EXPECT_FALSE(c.isPeriodicRefreshRunning());
}

// A display has to keep one ordinary desktop, and full-screen ones do not count towards that: D2
// has two spaces, yet S11 has to stay.
TEST_F(CatalogTest, TheLastOrdinaryDesktopOfADisplayAndAFullScreenOneCannotBeDeleted)
{
    provider.current.displays = {displayWith("D1", {userSpace(1), userSpace(2)}),
                                 displayWith("D2", {userSpace(11), fullscreenSpace(12)})};
    DesktopCatalog &c = open();
    EXPECT_TRUE(c.isDeletable(*c.desktopForKey("S1")));
    EXPECT_FALSE(c.isDeletable(*c.desktopForKey("S11")));
    EXPECT_FALSE(c.isDeletable(*c.desktopForKey("S12")));
}

TEST_F(CatalogTest, ADisplayIsNamedByItsSectionElseByTheProvider)
{
    DesktopCatalog &c = open();
    // Found among the published sections, ignoring letter case.
    EXPECT_EQ(c.displayNameForUuid("d2"), "Studio");
    // D9 has no section, so the provider is asked at the time of the call and its new name is
    // found without a refresh.
    provider.names["D9"] = "Projector";
    EXPECT_EQ(c.displayNameForUuid("D9"), "Projector");
    EXPECT_EQ(c.displayNameForUuid("D8"), std::nullopt);
}
