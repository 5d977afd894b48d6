/*
 * Pins down how the fake window server behaves, so that tests built on it can rely on its answers.
 * Desktops have ids that stay with them and positions that change, and the cases follow windows,
 * names and the current desktop as desktops are added, removed or reordered. Scripted failures and
 * animation are covered as well.
 */
#include "core/spaces/EwmhSupport.h"
#include "core/spaces/SnapshotParser.h"
#include "platform/fake/FakeWindowServer.h"

#include <gtest/gtest.h>

using namespace vorlune;
using fake::FakeWindow;
using fake::FakeWindowServer;

TEST(FakeWindowServerTest, TwoDisplaysParseWithTheirOwnCurrentDesktops)
{
    auto server = FakeWindowServer::withTwoDisplays(2, 3);
    server->addSpace(FakeWindowServer::displayB, SpaceKind::fullscreen, 40);
    // Display B's ids start at 101, so index 2 is id 103; the fullscreen space added above sits
    // after it, at index 3.
    ASSERT_TRUE(server->setCurrentIndex(FakeWindowServer::displayB, 2));
    EwmhSupport api(*server);
    const auto snapshot = SnapshotParser::parse(*api.desktopsByDisplay(), QDateTime());
    ASSERT_TRUE(snapshot);
    ASSERT_EQ(snapshot->displays.size(), 2);
    EXPECT_EQ(snapshot->displays[0].currentId, SpaceId{1});
    EXPECT_EQ(snapshot->displays[1].currentId, SpaceId{103});
    EXPECT_EQ(snapshot->displays[1].spaces.size(), 4);
    EXPECT_EQ(snapshot->displays[1].spaces[3].kind, SpaceKind::fullscreen);
    // Id 103 belongs to display B, so display A refuses it.
    EXPECT_FALSE(server->setCurrentSpace(FakeWindowServer::displayA, 103));
}

TEST(FakeWindowServerTest, SwitchesAnimateForTheScriptedNumberOfPolls)
{
    auto server = FakeWindowServer::withDesktops(3);
    // Each isDisplayAnimating call uses up one poll: with 2, the first two calls answer true and
    // the third false.
    server->animationPollsPerSwitch = 2;
    int changes = 0;
    server->onCurrentChanged = [&] { ++changes; };
    ASSERT_TRUE(server->requestCurrentDesktop(1));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(server->isDisplayAnimating("Main"));
    EXPECT_TRUE(server->isDisplayAnimating("Main"));
    EXPECT_FALSE(server->isDisplayAnimating("Main"));
    server->controlFails = true;
    EXPECT_FALSE(server->requestCurrentDesktop(2));
    EXPECT_EQ(server->currentDesktop(), 1);
}

TEST(FakeWindowServerTest, ShrinkingMovesWindowsOfTheLastDesktopAndNamesStayInStep)
{
    auto server = FakeWindowServer::withDesktops(3);
    // Id 3 is the desktop at index 2, the last one, which the shrink to two desktops takes away.
    const quint32 window = server->addWindow(FakeWindow::on({3}));
    server->setDesktopNames({"a", "b", "c", "d"});
    ASSERT_TRUE(server->requestCurrentDesktop(2));
    ASSERT_TRUE(server->requestDesktopCount(2));
    // Both the window and the current desktop were at index 2 and fall back to index 1, the last
    // one left.
    EXPECT_EQ(server->windowPlacements(), (QList<WindowPlacement>{{window, 1}}));
    EXPECT_EQ(server->currentDesktop(), 1);
    EXPECT_EQ(server->desktopNames(), (QStringList{"a", "b"}));
    ASSERT_TRUE(server->requestDesktopCount(4));
    // Names beyond the desktop count are kept while hidden, so "c" and "d" return once there are
    // four desktops again.
    EXPECT_EQ(server->desktopNames(), (QStringList{"a", "b", "c", "d"}));
    EXPECT_NE(server->displays[0].spaces[2].id, 3u); // a new desktop, not the removed one
}

TEST(FakeWindowServerTest, PermutingIdentitiesKeepsWindowsAtTheirPositions)
{
    auto server = FakeWindowServer::withDesktops(3);
    const quint32 first = server->addWindow(FakeWindow::on({1}));
    const quint32 everywhere = server->addWindow(FakeWindow::on({1, 2, 3}));
    ASSERT_TRUE(server->requestCurrentDesktop(0));
    // Each entry is the old position whose identity moves here: position 0 takes the identity from
    // position 2, which is id 3. The window first was on id 1 at position 0 and stays at position
    // 0.
    ASSERT_TRUE(server->permuteDesktopIdentities({2, 0, 1}));
    EXPECT_EQ(server->displays[0].spaces[0].id, 3u);
    EXPECT_EQ(server->displays[0].spaces[0].uuid, FakeWindowServer::spaceUuid(3));
    EXPECT_EQ(server->windowPlacements(),
              (QList<WindowPlacement>{{first, 0}, {everywhere, std::nullopt}}));
    EXPECT_EQ(server->currentDesktop(), 0);
    // Position 0 appears twice, so the request is refused and not recorded.
    EXPECT_FALSE(server->permuteDesktopIdentities({0, 0, 1}));
    EXPECT_EQ(server->identityPermutations.size(), 1);

    // Two entries for three desktops: the position left over gets a new id, above those used so
    // far.
    ASSERT_TRUE(server->permuteDesktopIdentities({0, 2}));
    const quint64 fresh = server->displays[0].spaces[2].id;
    EXPECT_GT(fresh, 3u);
}

TEST(FakeWindowServerTest, WindowListsFilterByOption)
{
    FakeWindowServer server;
    FakeWindow hidden = FakeWindow::on({1}, 5, "Hidden");
    // Each of the two windows fails exactly one filter, so the front entry of each filtered list
    // shows which one was dropped.
    hidden.onScreen = false;
    FakeWindow background = FakeWindow::on({1}, 6, "Desktop");
    background.desktopElement = true;
    server.addWindow(hidden);
    server.addWindow(background);
    EXPECT_EQ(server.windowList(WindowListOption::all)->size(), 2);
    EXPECT_EQ(server.windowList(WindowListOption::onScreenOnly)->front().ownerName, "Desktop");
    EXPECT_EQ(server.windowList(WindowListOption::excludeDesktopElements)->front().ownerName, "Hidden");
    server.failure = FakeWindowServer::Failure::nothingAnswered;
    // A failed reading gives no list at all, which callers can tell from an empty one.
    EXPECT_EQ(server.windowList(WindowListOption::all), std::nullopt);
}
