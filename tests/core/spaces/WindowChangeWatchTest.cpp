#include "core/spaces/WindowChangeWatch.h"

#include <QList>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace std::chrono_literals;

namespace {

using TimePoint = WindowChangeWatch::Clock::time_point;

TimePoint at(std::chrono::milliseconds ms)
{
    return TimePoint(ms);
}

} // namespace

TEST(WindowChangeWatchTest, TellsOnceAfterAQuietPeriodOrAtTheLongestWait)
{
    struct Case {
        const char *name;
        QList<int> changes;   // ms at which a change comes
        QList<int> asked;     // ms at which due() is asked, after every change
        QList<bool> due;
    };
    const Case cases[] = {
        {"nothing changed", {}, {0, 5000}, {false, false}},
        {"one change, then quiet", {100}, {1099, 1100, 1200}, {false, true, false}},
        {"a burst is told once, a quiet period after its end", {0, 400, 800}, {1700, 1800, 1900}, {false, true, false}},
        {"changes that keep coming are told at the longest wait", {0, 500, 1000, 1500, 2000, 2500, 2999},
         {2999, 3000, 3100}, {false, true, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WindowChangeWatch watch(1000ms, 3000ms);
        for (const int ms : c.changes)
            watch.changed(at(std::chrono::milliseconds(ms)));
        QList<bool> due;
        for (const int ms : c.asked)
            due.append(watch.due(at(std::chrono::milliseconds(ms))));
        EXPECT_EQ(due, c.due);
    }
}

TEST(WindowChangeWatchTest, SaysHowLongUntilDue)
{
    WindowChangeWatch watch(1000ms, 3000ms);
    EXPECT_EQ(watch.untilDue(at(0ms)), std::nullopt);
    watch.changed(at(0ms));
    EXPECT_EQ(watch.untilDue(at(200ms)), 800ms);
    watch.changed(at(2500ms));
    EXPECT_EQ(watch.untilDue(at(2600ms)), 400ms); // the longest wait comes first
    EXPECT_EQ(watch.untilDue(at(4000ms)), 0ms);
    EXPECT_TRUE(watch.due(at(4000ms)));
    EXPECT_EQ(watch.untilDue(at(4000ms)), std::nullopt);
}

// fluxbox sends a window's configure event again, unchanged, at each of its state
// changes: only a new place or size is a change, for the server's events and the
// window manager's alike, whose coordinates differ.
TEST(WindowChangeWatchTest, OnlyAConfigureEventThatMovesOrResizesIsAChange)
{
    struct Event {
        quint32 window;
        QRect frame;
        bool sent;
        bool change;
    };
    const QList<Event> events{
        {7, QRect(0, 20, 300, 200), false, true},   // first heard of
        {7, QRect(40, 60, 300, 200), true, true},   // the window manager's, in root coordinates
        {7, QRect(0, 20, 300, 200), false, false},  // the server's again, unchanged
        {7, QRect(40, 60, 300, 200), true, false},  // the window manager's again, unchanged
        {7, QRect(90, 60, 300, 200), true, true},   // moved
        {7, QRect(0, 20, 320, 200), false, true},   // resized
        {8, QRect(0, 20, 320, 200), false, true},   // another window
    };
    WindowChangeWatch watch(1000ms, 3000ms);
    for (const Event &event : events)
        EXPECT_EQ(watch.configured(event.window, event.frame, event.sent), event.change)
            << event.window << (event.sent ? " sent " : " ") << event.frame.x() << "," << event.frame.width();
    watch.forget(7);
    EXPECT_TRUE(watch.configured(7, QRect(90, 60, 300, 200), true)) << "a window forgotten is heard of afresh";
}
