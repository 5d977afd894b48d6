/*
 * Checks the provider that reads the window server into a snapshot and tells which display has the
 * pointer or the focus. A successful snapshot also records whether the displays share one set of
 * desktops, and the display answers depend on that record, so most tests take a snapshot before
 * they ask. Further tests cover how a full-screen desktop gets its owner and when the window list
 * is read for it.
 */
#include "core/spaces/LiveSpaceProvider.h"
#include "platform/fake/ManualClock.h"
#include "platform/fake/FakeDisplaySource.h"
#include "platform/fake/FakeWindowServer.h"

#include <gtest/gtest.h>

using namespace vorlune;
using fake::FakeWindowServer;

namespace {

const QString monitorUuid = QStringLiteral("11111111-2222-4333-8444-555555555555");

// The order of the members matters. C++ builds them as declared and destroys them in reverse, and
// each of the later ones is built from those above it: api from server, displays from
// displaySource, provider from api and displays.
struct Rig {
    std::unique_ptr<FakeWindowServer> server;
    fake::FakeDisplaySource displaySource;
    EwmhSupport api;
    DisplayHelpers displays;
    LiveSpaceProvider provider;

    explicit Rig(std::unique_ptr<FakeWindowServer> s, bool owners = true)
        : server(std::move(s)), api(*server), displays(displaySource), provider(api, displays, owners)
    {
        displaySource.monitors = {{1, monitorUuid, "Left", QRect(0, 0, 1000, 800)}};
        displaySource.pointer = QPoint(10, 10);
        // A fixed time lets a test compare takenAt exactly.
        provider.clock = std::make_shared<fake::ManualClock>(QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
    }
};

} // namespace

TEST(LiveSpaceProviderTest, SharedSnapshotMakesDisplayAnswersMain)
{
    Rig rig(FakeWindowServer::withDesktops(3));
    rig.server->activeDisplayUuid = monitorUuid;
    EXPECT_EQ(rig.provider.cursorDisplay(), DisplayId{monitorUuid}); // before the first snapshot

    const auto snapshot = rig.provider.snapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->displays.size(), 1);
    EXPECT_EQ(snapshot->displays[0].spaces.size(), 3);
    EXPECT_EQ(snapshot->takenAt, QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
    // The pointer has not moved and the server still reports the monitor's UUID as active. Both
    // answers change to Main because the snapshot found one shared set of desktops.
    EXPECT_EQ(rig.provider.cursorDisplay(), DisplayId::main());
    EXPECT_EQ(rig.provider.focusDisplay(), DisplayId::main());
    EXPECT_EQ(rig.provider.displayNameForDisplayUuid("Main"), "All Displays");
    EXPECT_EQ(rig.provider.displayNameForDisplayUuid(monitorUuid.toLower()), "Left");

    // Main is given only while the pointer is on a monitor, and this point is outside the only
    // one, which is 1000 by 800.
    rig.displaySource.pointer = QPoint(5000, 5000);
    EXPECT_EQ(rig.provider.cursorDisplay(), std::nullopt);
}

TEST(LiveSpaceProviderTest, FailedSnapshotKeepsTheDisplayAnswers)
{
    Rig rig(FakeWindowServer::withDesktops(2));
    ASSERT_TRUE(rig.provider.snapshot());
    // The first snapshot recorded a shared set. A failed one must leave that record alone, or the
    // pointer would be reported under the monitor's UUID again.
    rig.server->failure = FakeWindowServer::Failure::malformedDisplay;
    const auto failed = rig.provider.snapshot();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), SpaceKitError::Kind::malformed);
    EXPECT_TRUE(rig.provider.sharedMain());
    EXPECT_EQ(rig.provider.cursorDisplay(), DisplayId::main());
}

TEST(LiveSpaceProviderTest, SeparateDisplaysAnswerTheirOwnUuids)
{
    Rig rig(FakeWindowServer::withTwoDisplays(2, 2));
    ASSERT_TRUE(rig.provider.snapshot());
    EXPECT_FALSE(rig.provider.sharedMain());
    // The focus comes from the window server and the pointer from the display source, whose
    // monitor contains the point 10, 10.
    EXPECT_EQ(rig.provider.focusDisplay(), DisplayId{FakeWindowServer::displayA});
    EXPECT_EQ(rig.provider.cursorDisplay(), DisplayId{monitorUuid});
}

TEST(LiveSpaceProviderTest, FullscreenOwnersComeFromTheFrontmostOrdinaryWindow)
{
    Rig rig(FakeWindowServer::withTwoDisplays(1, 1));
    FakeWindowServer &server = *rig.server;
    server.apps[50] = {QString("org.example.Editor"), QString("Editor")};
    const quint64 first = server.addSpace(FakeWindowServer::displayA, SpaceKind::fullscreen, 50);
    const quint64 second = server.addSpace(FakeWindowServer::displayB, SpaceKind::fullscreen, 50);
    // No process is given for this desktop, so its owner has to come from its window. Process 60
    // is not among the server's apps, which leaves the window's name Viewer and no bundle id.
    const quint64 unknownApp = server.addSpace(FakeWindowServer::displayA, SpaceKind::fullscreen);
    server.addWindow(fake::FakeWindow::on({unknownApp}, 60, "Viewer"));
    const quint64 nameless = server.addSpace(FakeWindowServer::displayA, SpaceKind::fullscreen);
    // With neither an app entry nor a name on the window, the name is made from the process
    // number: App 70.
    server.addWindow(fake::FakeWindow::on({nameless}, 70));
    const quint64 onlyOverlay = server.addSpace(FakeWindowServer::displayA, SpaceKind::fullscreen);
    // The 25 sets this window apart from an ordinary one. A desktop with no other window gets no
    // owner.
    server.addWindow(fake::FakeWindow::on({onlyOverlay}, 80, "Overlay", QRectF(0, 0, 400, 300), 25));

    const auto snapshot = rig.provider.snapshot();
    ASSERT_TRUE(snapshot);
    const auto ownerOf = [&](quint64 id) { return snapshot->spaceWithId(SpaceId{id})->space.fullscreenOwner; };
    EXPECT_EQ(ownerOf(first), (RunningApp{50, QString("org.example.Editor"), "Editor"}));
    EXPECT_EQ(ownerOf(second), ownerOf(first));
    EXPECT_EQ(ownerOf(unknownApp), (RunningApp{60, std::nullopt, "Viewer"}));
    EXPECT_EQ(ownerOf(nameless), (RunningApp{70, std::nullopt, "App 70"}));
    EXPECT_EQ(ownerOf(onlyOverlay), std::nullopt);
    // One read of the window list serves all five full-screen desktops.
    EXPECT_EQ(server.windowListReads, 1);
}

TEST(LiveSpaceProviderTest, OwnerLookupIsSkippedWhenOffOrWithoutFullscreenDesktops)
{
    Rig rig(FakeWindowServer::withDesktops(2));
    ASSERT_TRUE(rig.provider.snapshot());
    EXPECT_EQ(rig.server->windowListReads, 0);

    const quint64 full = rig.server->addSpace("Main", SpaceKind::fullscreen, 9);
    // There is a full-screen desktop now, so this switch alone keeps the window list from being
    // read.
    rig.provider.resolvesFullscreenOwners = false;
    const auto snapshot = rig.provider.snapshot();
    EXPECT_EQ(snapshot->spaceWithId(SpaceId{full})->space.fullscreenOwner, std::nullopt);
    EXPECT_EQ(rig.server->windowListReads, 0);
}
