/*
 * Checks the layer over the window server calls, which turns a missing or failing call into an
 * empty value or a SpaceKitError. The tests change the fake server's missing calls and failure
 * mode while the same EwmhSupport keeps using it. Whether desktops are published is settled once,
 * at first use, but a missing optional call is noticed even after that.
 */
#include "core/spaces/EwmhSupport.h"
#include "platform/fake/FakeWindowServer.h"

#include <gtest/gtest.h>

using namespace vorlune;
using fake::FakeWindowServer;
using F = WindowServerCall;

TEST(EwmhSupportTest, WithoutDesktopListNothingIsAvailableAndWindowQueriesAreEmpty)
{
    auto server = FakeWindowServer::withDesktops(2);
    server->addWindow(fake::FakeWindow::on({1}, 1, {}, QRectF(0, 0, 400, 300), 0, 7));
    server->missing = {F::desktopsByDisplay};
    EwmhSupport api(*server);

    EXPECT_FALSE(api.publishesDesktops());
    ASSERT_FALSE(api.desktopsByDisplay());
    EXPECT_EQ(api.desktopsByDisplay().error(), SpaceKitError::ewmhUnavailable());
    // connectionId itself is not missing. It fails because the desktop list is, as the two are
    // required together.
    EXPECT_EQ(api.connectionId().error(), SpaceKitError::ewmhUnavailable());
    EXPECT_TRUE(api.spacesForWindows({7}, 7).isEmpty());
    // Window 7 does exist on Space 1, so the empty answer above comes from the availability check,
    // before the server is asked.
    EXPECT_EQ(server->spaceQueries, 0);
}

TEST(EwmhSupportTest, AvailabilityIsFixedAtFirstUse)
{
    auto server = FakeWindowServer::withDesktops(2);
    server->missing = {F::connectionId};
    EwmhSupport api(*server);
    EXPECT_FALSE(api.publishesDesktops());
    // The call is back, but the first answer was kept. currentSpaceOnDisplay was never missing and
    // still gives nothing, because it depends on that same answer.
    server->missing.clear();
    EXPECT_FALSE(api.publishesDesktops());
    EXPECT_EQ(api.currentSpaceOnDisplay("Main"), std::nullopt);
}

TEST(EwmhSupportTest, ReadingDesktopsReportsEachFailure)
{
    auto server = FakeWindowServer::withDesktops(2);
    EwmhSupport api(*server);
    ASSERT_TRUE(api.desktopsByDisplay());
    // The size counts displays and not desktops: the two desktops are on one display.
    EXPECT_EQ(api.desktopsByDisplay()->size(), 1);

    server->failure = FakeWindowServer::Failure::nothingAnswered;
    EXPECT_EQ(api.desktopsByDisplay().error(), SpaceKitError::enumerationFailed());
    server->failure = FakeWindowServer::Failure::notAList;
    EXPECT_EQ(api.desktopsByDisplay().error(),
              SpaceKitError::malformed("managed display spaces is not an array of dictionaries"));
}

TEST(EwmhSupportTest, WrappersGiveTheirFailureValueWhenTheirFunctionIsMissing)
{
    auto server = FakeWindowServer::withDesktops(2);
    // Five polls keep the animation going through both checks below, so the later false comes from
    // the missing call and not from an animation that has ended.
    server->displays[0].animatingPolls = 5;
    server->addWindow(fake::FakeWindow::on({2}, 1, {}, QRectF(0, 0, 400, 300), 0, 7));
    EwmhSupport api(*server);
    EXPECT_EQ(api.currentSpaceOnDisplay("Main"), 1u);
    EXPECT_EQ(api.currentSpaceOnDisplay("Elsewhere"), std::nullopt); // 0 answer is absent
    EXPECT_TRUE(api.isDisplayAnimating("Main"));
    EXPECT_EQ(api.spaceType(2), 0);
    EXPECT_EQ(api.activeDisplayIdentifier(), "Main");

    server->missing = {F::currentSpaceOnDisplay, F::isDisplayAnimating, F::spaceType,
                       F::activeDisplayIdentifier, F::addWindowsToSpaces};
    EXPECT_EQ(api.currentSpaceOnDisplay("Main"), std::nullopt);
    EXPECT_FALSE(api.isDisplayAnimating("Main"));
    EXPECT_EQ(api.spaceType(2), std::nullopt);
    EXPECT_EQ(api.activeDisplayIdentifier(), std::nullopt);
    api.addWindowsToSpaces({7}, {1});
    // The call returns nothing to check, so the window itself is looked at: it is still on Space 2
    // and was not added to Space 1.
    EXPECT_EQ(server->windows[0].spaces, QList<quint64>{2});
}

TEST(EwmhSupportTest, EmptyWindowListStillAsksTheWindowManager)
{
    auto server = FakeWindowServer::withDesktops(2);
    EwmhSupport api(*server);
    // An empty list is not answered early, and the answer is not kept: each call adds one query.
    EXPECT_TRUE(api.spacesForWindows({}, 7).isEmpty());
    EXPECT_EQ(server->spaceQueries, 1);
    EXPECT_TRUE(api.spacesForWindows({}, 7).isEmpty());
    EXPECT_EQ(server->spaceQueries, 2);
}

TEST(EwmhSupportTest, CallReportListsNineWithTwoRequiredFirst)
{
    auto server = FakeWindowServer::withDesktops(1);
    server->missing = {F::addWindowsToSpaces};
    EwmhSupport api(*server);
    const auto report = api.callReport();
    ASSERT_EQ(report.size(), 9);
    EXPECT_EQ(report[0], (CallPresence{"connectionId", true, true}));
    EXPECT_EQ(report[1], (CallPresence{"desktopsByDisplay", true, true}));
    EXPECT_FALSE(report[2].required);
    // A missing call keeps its place in the report and is only marked as absent, so the length
    // stays at nine.
    EXPECT_EQ(report[7], (CallPresence{"addWindowsToSpaces", false, false}));
    EXPECT_EQ(report[8].name, "removeWindowsFromSpaces");
}
