/*
 * Checks how the window server's raw list becomes windows grouped, counted and listed by owner for
 * each desktop. ServerWindowSource filters the list down to ordinary application windows and asks
 * on which desktops they are; WindowIndex builds its groups and counts from that. FakeWindowServer
 * stands behind an EwmhSupport in the tests that need desktops, and it can be made to lack a call
 * or fail. Grouping and counting follow different rules on window size, so the same window may be
 * counted but not grouped.
 */
#include "core/spaces/ServerWindowSource.h"
#include "core/spaces/WindowIndex.h"
#include "platform/fake/FakeWindowServer.h"

#include <gtest/gtest.h>

using namespace vorlune;
using fake::FakeWindow;
using fake::FakeWindowServer;

namespace {

// Reduces windows to their ids in the same order, so one comparison checks both membership and
// stacking.
QList<quint32> ids(const QList<DesktopWindow> &windows)
{
    QList<quint32> result;
    for (const DesktopWindow &window : windows)
        result.append(window.id);
    return result;
}

} // namespace

TEST(WindowIndexTest, ListKeepsOnlyOrdinaryApplicationWindows)
{
    struct Case {
        const char *name;
        WindowInfo info;
        bool kept;
    };
    const QRectF frame(0, 0, 400, 300);
    // A window must say that its layer is 0 and must have bounds. A missing alpha counts as
    // visible, and 0.05 is the highest value still treated as invisible. The process id does not
    // decide anything: 0x1'0000'0000 is 2^32, too large for a 32-bit id, and the window is kept
    // all the same.
    const Case cases[] = {
        {"ordinary", {1, 0, 5, "App", "T", frame, std::nullopt}, true},
        {"other layer", {1, 3, 5, "App", "T", frame, std::nullopt}, false},
        {"no layer", {1, std::nullopt, 5, "App", "T", frame, std::nullopt}, false},
        {"no pid", {1, 0, std::nullopt, "App", "T", frame, std::nullopt}, true},
        {"pid out of range", {1, 0, 0x1'0000'0000LL, "App", "T", frame, std::nullopt}, true},
        {"no bounds", {1, 0, 5, "App", "T", std::nullopt, std::nullopt}, false},
        {"alpha 0.05", {1, 0, 5, "App", "T", frame, 0.05}, false},
        {"alpha 0.06", {1, 0, 5, "App", "T", frame, 0.06}, true},
        // Panels and the desktop window come in their own layers; an application's name never hides it.
        {"panel", {1, 25, 5, "Tint2", "tint2", frame, std::nullopt}, false},
        {"desktop window", {1, -1000, 5, "Pcmanfm", "pcmanfm", frame, std::nullopt}, false},
        {"application named Dock", {1, 0, 5, "Dock", "T", frame, std::nullopt}, true},
        {"no names", {1, 0, 5, std::nullopt, std::nullopt, frame, std::nullopt}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ServerWindowSource::applicationWindows({c.info}).size(), c.kept ? 1 : 0);
    }
    // The last field is the position in the list before filtering: window 2 keeps 1 although
    // window 1 was dropped. Missing names become empty strings.
    const auto positions = ServerWindowSource::applicationWindows(
        {{1, 3, 5, "App", "", frame, std::nullopt}, {2, 0, 5, std::nullopt, std::nullopt, frame, std::nullopt}});
    ASSERT_EQ(positions.size(), 1);
    EXPECT_EQ(positions[0], (DesktopWindow{2, 5, "", "", frame, 1}));
    // A window that names no process, or one out of range, is kept without one.
    for (const std::optional<qint64> pid : {std::optional<qint64>(), std::optional<qint64>(0x1'0000'0000LL)}) {
        const auto kept = ServerWindowSource::applicationWindows({{3, 0, pid, "XLogo", "xlogo", frame, std::nullopt}});
        ASSERT_EQ(kept.size(), 1);
        // 0 stands for "no process", also for an id out of range, which must not be cut down to
        // some other process's number.
        EXPECT_EQ(kept[0].ownerPid, 0);
    }
}

TEST(WindowIndexTest, GroupsBySingleDesktopFrontToBack)
{
    auto server = FakeWindowServer::withDesktops(3);
    // Added back to front: each new window is frontmost.
    server->addWindow(FakeWindow::on({1}, 5, "App", QRectF(0, 0, 400, 300), 0, 10));
    server->addWindow(FakeWindow::on({2}, 7, "App", QRectF(0, 0, 400, 300), 0, 11));
    server->addWindow(FakeWindow::on({1}, 5, "App", QRectF(0, 0, 400, 300), 0, 12));
    server->addWindow(FakeWindow::on({1, 2}, 5, "App", QRectF(0, 0, 400, 300), 0, 13));           // two desktops of interest
    server->addWindow(FakeWindow::on({2, 3}, 5, "App", QRectF(0, 0, 400, 300), 0, 14));           // one of interest
    // The smallest size grouped is 120 × 80, both included: 119.5 wide or 79 high is too small,
    // while window 17 just fits. Window 18 has negative sides but covers 200 × 100, so it stays.
    server->addWindow(FakeWindow::on({1}, 5, "App", QRectF(0, 0, 119.5, 300), 0, 15));
    server->addWindow(FakeWindow::on({1}, 5, "App", QRectF(0, 0, 300, 79), 0, 16));
    server->addWindow(FakeWindow::on({1}, 5, "App", QRectF(0, 0, 120, 80), 0, 17));
    server->addWindow(FakeWindow::on({1}, 5, "App", QRectF(0, 0, -200, -100), 0, 18));
    server->addWindow(FakeWindow::on({1}, 99, "App", QRectF(0, 0, 400, 300), 0, 19));             // our own
    EwmhSupport api(*server);
    ServerWindowSource source(api);

    // Only the desktops asked about matter. Window 13 is on both and belongs to neither group;
    // window 14 is also on desktop 3, which was not asked for, so it counts as being on 2 alone.
    // Pid 99 is left out as our own.
    const auto groups = WindowIndex::windowsBySpace(source, {SpaceId{1}, SpaceId{2}}, 99);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(ids(groups.at(SpaceId{1})), (QList<quint32>{18, 17, 12, 10}));
    EXPECT_EQ(ids(groups.at(SpaceId{2})), (QList<quint32>{14, 11}));
    // The seven are windows 10 to 14, 17 and 18. Our own window 19 is not asked about either.
    EXPECT_EQ(server->spaceQueries, 7); // tiny windows never reach the window manager
    // A desktop without windows has no entry at all, so look it up with find or count; at() would
    // throw.
    EXPECT_EQ(WindowIndex::windowsBySpace(source, {SpaceId{42}}).count(SpaceId{42}), 0u);
}

TEST(WindowIndexTest, UnavailableWindowManagerGroupsNothing)
{
    auto server = FakeWindowServer::withDesktops(1);
    server->addWindow(FakeWindow::on({1}, 5));
    // Without this call nobody can tell which desktop a window is on, so no window is grouped
    // rather than guessed at.
    server->missing = {WindowServerCall::spacesForWindows};
    EwmhSupport api(*server);
    ServerWindowSource source(api);
    EXPECT_TRUE(WindowIndex::windowsBySpace(source, {SpaceId{1}}).empty());
}

TEST(WindowIndexTest, OwnersInOrderOfFirstWindow)
{
    const QList<DesktopWindow> windows{{1, 5, "Five", "", {}, 0}, {2, 7, "Seven", "", {}, 1},
                                       {3, 5, "Other", "", {}, 2}};
    // Owners are told apart by process id when there is one. The first window's name stands, so
    // "Other" with pid 5 adds nothing to "Five".
    EXPECT_EQ(WindowIndex::owners(windows), (QList<WindowOwner>{{5, "Five"}, {7, "Seven"}}));
    // Windows without a process are owned by name: two xlogos are one owner, xeyes another.
    const QList<DesktopWindow> anonymous{{1, 0, "XLogo", "", {}, 0}, {2, 0, "XEyes", "", {}, 1},
                                         {3, 0, "XLogo", "", {}, 2}};
    EXPECT_EQ(WindowIndex::owners(anonymous), (QList<WindowOwner>{{0, "XLogo"}, {0, "XEyes"}}));
}

TEST(WindowIndexTest, CountsEveryWindowOfOneDesktopWhateverItsSize)
{
    auto server = FakeWindowServer::withDesktops(3);
    server->addWindow(FakeWindow::on({1}, 5, "App", QRectF(0, 0, 400, 300), 0, 10));
    server->addWindow(FakeWindow::on({1}, 5, "App", QRectF(0, 0, 60, 40), 0, 11));   // small, still a window
    server->addWindow(FakeWindow::on({2}, 7, "App", QRectF(0, 0, 400, 300), 0, 12));
    server->addWindow(FakeWindow::on({1, 2}, 5, "App", QRectF(0, 0, 400, 300), 0, 13)); // on both: empties neither
    server->addWindow(FakeWindow::on({3}, 99, "App", QRectF(0, 0, 400, 300), 0, 14));  // our own
    EwmhSupport api(*server);
    ServerWindowSource source(api);

    // Desktop 1 counts windows 10 and 11, desktop 2 only window 12. Desktop 3 holds just our own
    // window, so it has no entry instead of a zero.
    const auto counts = WindowIndex::windowCountsBySpace(source, {SpaceId{1}, SpaceId{2}, SpaceId{3}}, 99);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->at(SpaceId{1}), 2);
    EXPECT_EQ(counts->at(SpaceId{2}), 1);
    EXPECT_EQ(counts->count(SpaceId{3}), 0u);

    server->failure = FakeWindowServer::Failure::nothingAnswered;
    // A failed query gives nullopt and not an empty map, so a caller can tell "could not be read"
    // from "no windows". Treating the two alike would make every desktop look empty.
    EXPECT_FALSE(WindowIndex::windowCountsBySpace(source, {SpaceId{1}}).has_value());
}
