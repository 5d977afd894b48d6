#include "core/spaces/DesktopCountChange.h"
#include "core/spaces/DesktopIdentityList.h"

#include <gtest/gtest.h>

using namespace vorlune;

namespace {

// Windows numbered by the desktop they start on: desktop d holds windows 10d+1 .. 10d+n.
WindowPlaces placesOf(int count, const QList<int> &windowsPerDesktop, std::optional<int> current = std::nullopt)
{
    WindowPlaces places{count, current, {}};
    for (int d = 0; d < windowsPerDesktop.size(); ++d) {
        for (int n = 1; n <= windowsPerDesktop[d]; ++n)
            places.windows.insert(quint32(10 * d + n), d);
    }
    return places;
}

// The window manager takes out `removed` and puts the windows of a removed
// desktop on the desktop that follows it (or the one before, at the end).
WindowPlaces afterRemoving(const WindowPlaces &before, const QList<int> &removed)
{
    WindowPlaces after{before.count - int(removed.size()), std::nullopt, {}};
    for (auto it = before.windows.cbegin(); it != before.windows.cend(); ++it) {
        int below = 0;
        for (const int r : removed)
            below += r < it.value() ? 1 : 0;
        after.windows.insert(it.key(), std::min(it.value() - below, after.count - 1));
    }
    return after;
}

QList<int> atTheEndOf(int from, int to)
{
    QList<int> positions;
    for (int i = from; i < to; ++i)
        positions.append(i);
    return positions;
}

} // namespace

TEST(DesktopCountChangeTest, ARemovedDesktopIsFoundInTheMiddleWhenWindowsTell)
{
    // The third of four is left out: its windows land where the last ones' would.
    for (int k : {0, 1, 3}) {
        SCOPED_TRACE(k);
        // Every desktop holds a window, and the removed one's land on its neighbour.
        const WindowPlaces before = placesOf(4, {1, 1, 1, 1}, k);
        EXPECT_EQ(DesktopCountChange::removedPositions(before, afterRemoving(before, {k})), QList<int>{k});
        // An empty removed desktop tells even without being current.
        QList<int> windows{2, 2, 2, 2};
        windows[k] = 0;
        const WindowPlaces emptyOne = placesOf(4, windows);
        EXPECT_EQ(DesktopCountChange::removedPositions(emptyOne, afterRemoving(emptyOne, {k})), QList<int>{k});
    }
}

TEST(DesktopCountChangeTest, WindowsThatFitTheEndKeepEveryDesktopInItsPlace)
{
    // Each case: the windows before (by desktop) and the current desktop, what the
    // window manager took out, and then windows moved by hand since, by window number.
    struct Case {
        const char *what;
        int count;
        QList<int> windows;
        std::optional<int> current;
        QList<int> removed;
        QHash<quint32, int> movedSince;
        QList<int> found;
    };
    const QList<int> seventeen{3, 1, 2, 0, 1, 4, 1, 1, 0, 2, 1, 1, 1, 1, 1, 1, 1};
    const Case cases[] = {
        {"a count of one from many: every window lands on the first", 17, seventeen, 5,
         atTheEndOf(1, 17), {}, atTheEndOf(1, 17)},
        {"the shown desktop next to the last, both with windows, goes as the last would", 4, {1, 1, 1, 1}, 2, {2}, {},
         {3}},
        {"an empty desktop next to the last goes as the last would", 4, {2, 2, 0, 2}, std::nullopt, {2}, {}, {3}},
        {"windows only before the removed desktop", 4, {3, 0, 0, 0}, 2, {2}, {}, {3}},
        {"no windows at all", 4, {0, 0, 0, 0}, 1, {1}, {}, {3}},
        {"a count request while the first desktop is shown", 4, {1, 1, 1, 1}, 0, {3}, {}, {3}},
        {"every window moved since: nothing tells", 4, {2, 0, 2, 2}, std::nullopt, {1},
         {{1, 1}, {2, 1}, {21, 0}, {22, 0}, {31, 1}, {32, 1}}, {3}},
        // A window moved away from a desktop before a neighbour was taken out:
        // the one shown goes, not the one the stale window seems to leave.
        {"a window moved since away from the neighbour of the removed desktop", 4, {1, 1, 0, 1}, 2, {2},
         {{11, 2}}, {2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const WindowPlaces before = placesOf(c.count, c.windows, c.current);
        WindowPlaces after = afterRemoving(before, c.removed);
        for (auto it = c.movedSince.cbegin(); it != c.movedSince.cend(); ++it)
            after.windows[it.key()] = it.value();
        EXPECT_EQ(DesktopCountChange::removedPositions(before, after), c.found);
    }
}

TEST(DesktopCountChangeTest, WithoutWindowsToTellTheEndIsTaken)
{
    const WindowPlaces before = placesOf(4, {0, 0, 0, 0});
    EXPECT_EQ(DesktopCountChange::removedPositions(before, afterRemoving(before, {1})), QList<int>{3});
    // Windows only before the removed desktop say nothing of what followed it.
    const WindowPlaces first = placesOf(4, {3, 0, 0, 0});
    EXPECT_EQ(DesktopCountChange::removedPositions(first, afterRemoving(first, {2})), QList<int>{3});
}

TEST(DesktopCountChangeTest, TwoRemovalsInOneChangeAreBothFound)
{
    const WindowPlaces before = placesOf(5, {1, 0, 1, 0, 1});
    EXPECT_EQ(DesktopCountChange::removedPositions(before, afterRemoving(before, {1, 3})), (QList<int>{1, 3}));
    const WindowPlaces full = placesOf(5, {1, 1, 1, 1, 1});
    EXPECT_EQ(DesktopCountChange::removedPositions(full, afterRemoving(full, {0, 2})), (QList<int>{0, 2}));
}

TEST(DesktopCountChangeTest, AFewWindowsMovedMeanwhileDoNotOutweighTheRest)
{
    const WindowPlaces before = placesOf(4, {2, 0, 2, 2});
    WindowPlaces after = afterRemoving(before, {1});
    after.windows[1] = 2; // the user moved one window since
    EXPECT_EQ(DesktopCountChange::removedPositions(before, after), QList<int>{1});
    // Windows that all went elsewhere say nothing: the end is taken.
    WindowPlaces scattered = afterRemoving(before, {1});
    for (auto it = scattered.windows.begin(); it != scattered.windows.end(); ++it)
        it.value() = (it.value() + 1) % scattered.count;
    EXPECT_EQ(DesktopCountChange::removedPositions(before, scattered), QList<int>{3});
}

TEST(DesktopCountChangeTest, ADesktopPutInTheMiddleIsFound)
{
    const WindowPlaces before = placesOf(3, {1, 1, 1});
    WindowPlaces after{4, std::nullopt, {{1, 0}, {11, 2}, {21, 3}}};
    EXPECT_EQ(DesktopCountChange::insertedPositions(before, after), QList<int>{1});
    const WindowPlaces none = placesOf(3, {0, 0, 0});
    EXPECT_EQ(DesktopCountChange::insertedPositions(none, WindowPlaces{4, std::nullopt, {}}), QList<int>{3});
    EXPECT_TRUE(DesktopCountChange::removedPositions(before, after).isEmpty());
    EXPECT_TRUE(DesktopCountChange::insertedPositions(after, before).isEmpty());
}

TEST(DesktopCountChangeTest, IdentitiesFollowTheirDesktops)
{
    const auto uuid = [](int n) { return QStringLiteral("A0000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); };
    QList<DesktopIdentity> root;
    for (int id = 1; id <= 4; ++id)
        root.append({uuid(id), quint64(id)});
    int next = 100;
    const auto newUuid = [&] { return uuid(next++); };

    const auto removed = DesktopIdentityList::reconciled(root, {}, 3, newUuid, {1});
    EXPECT_EQ(removed.desktops, (QList<DesktopIdentity>{root[0], root[2], root[3]}));

    const auto inserted = DesktopIdentityList::reconciled(root, {}, 5, newUuid, {}, {1});
    ASSERT_EQ(inserted.desktops.size(), 5);
    EXPECT_EQ(inserted.desktops[0], root[0]);
    EXPECT_EQ(inserted.desktops[1].id, 5u);
    EXPECT_EQ(inserted.desktops.mid(2), root.mid(1));

    // Positions that no longer fit the root list are not applied.
    const auto stale = DesktopIdentityList::reconciled(root.mid(0, 3), {}, 3, newUuid, {1});
    EXPECT_EQ(stale.desktops, root.mid(0, 3));
}

TEST(DesktopCountChangeTest, TheCurrentDesktopDecidesOnlyWhatTheWindowsCannot)
{
    // A count request takes out the last desktop even while another one is shown.
    const WindowPlaces first = placesOf(4, {2, 0, 0, 0}, 1);
    EXPECT_EQ(DesktopCountChange::removedPositions(first, afterRemoving(first, {3})), QList<int>{3});
    // An empty desktop shown between two with windows: taking out it or the one
    // before it (whose windows land where they were) reads the same; the one shown went.
    const WindowPlaces shown = placesOf(4, {1, 0, 1, 1}, 1);
    EXPECT_EQ(DesktopCountChange::removedPositions(shown, afterRemoving(shown, {1})), QList<int>{1});
    // Not shown, the empty one is taken to have gone.
    const WindowPlaces notShown = placesOf(4, {1, 0, 1, 1});
    EXPECT_EQ(DesktopCountChange::removedPositions(notShown, afterRemoving(notShown, {1})), QList<int>{1});
}
