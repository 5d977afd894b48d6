/*
 * Checks that a report over a time range adds up stored rows correctly by desktop, application and
 * day. The first two tests compare with totals worked out by hand; the last builds a second report
 * from a store holding just the rows that overlap the range and expects the same result. The
 * fixture's clock stands at noon on 5 March 2025, the moment up to which a row without an end is
 * counted.
 */
#include "core/tracking/TrackingReport.h"
#include "core/tracking/TrackingStore.h"

#include "TrackingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vorlune;

namespace {

QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute), QTimeZone::utc());
}

class TrackingReportTest : public fake::InMemoryTrackingTest {
protected:
    TrackingReportTest() : InMemoryTrackingTest(at(5, 12)) {}

    // The one app string serves as both bundle id and name, and an empty end leaves the row open.
    // A failed ASSERT here returns from this helper only, so the test body carries on.
    void add(const QString &key, const QString &app, const QDateTime &start, std::optional<QDateTime> end,
             bool idle = false)
    {
        Interval interval = fake::intervalOn(key, key.toUpper(), start, end, idle);
        interval.appBundleId = app;
        interval.appName = app;
        ASSERT_TRUE(store->insert(interval));
    }

    // UTC matches the times made by at(), so the days split at the same midnights the tests write
    // down.
    const ReportCalendar calendar{QTimeZone::utc(), Qt::Monday, 4};
};

} // namespace

TEST_F(TrackingReportTest, OnePassGivesDesktopsApplicationsAndDaysSplitAtMidnight)
{
    add("mail", "Firefox", at(3, 23), at(4, 1));          // 1 h on the 3rd, 1 h on the 4th
    add("code", "Editor", at(4, 9), at(4, 12));           // 3 h
    add("code", "Editor", at(4, 12), at(4, 12, 30), true); // 30 min idle
    add("code", "Terminal", at(5, 11), std::nullopt);     // open: 1 h until now

    const auto report = TrackingReport::build(*store, at(3, 0), at(5, 12), calendar);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->desktops.size(), 2u);
    EXPECT_EQ(report->desktops[0].spaceKey, "code");
    // Editor's 3 h and the open Terminal row's 1 h. The idle half hour is kept apart, and 4 h puts
    // this desktop ahead of mail's 2 h.
    EXPECT_EQ(report->desktops[0].active, 4 * 3600.0);
    EXPECT_EQ(report->desktops[0].idle, 1800.0);
    EXPECT_EQ(report->desktops[1].active, 2 * 3600.0);
    ASSERT_EQ(report->applications.size(), 3u);
    EXPECT_EQ(report->applications[0].appName, "Editor");
    // The total takes in idle time: 3 h active plus 0.5 h idle.
    EXPECT_EQ(report->applications[0].total(), 3.5 * 3600);
    // The 4th gets 1 h of Firefox after midnight and 3 h of Editor, which makes 4 h active, with
    // the 1800 idle seconds beside it.
    EXPECT_EQ(report->days, (std::vector<TrackingReport::Day>{{QDate(2025, 3, 3), 3600, 0},
                                                             {QDate(2025, 3, 4), 4 * 3600, 1800},
                                                             {QDate(2025, 3, 5), 3600, 0}}));
}

TEST_F(TrackingReportTest, AnEmptyRangeHasItsDaysAndNoRows)
{
    // The end is exclusive: midnight on the 3rd closes the range, leaving the 1st and 2nd. Days
    // without rows still appear, with zeros.
    const auto report = TrackingReport::build(*store, at(1, 0), at(3, 0), calendar);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->desktops.empty());
    EXPECT_TRUE(report->applications.empty());
    ASSERT_EQ(report->days.size(), 2u);
    EXPECT_EQ(report->days[1], (TrackingReport::Day{QDate(2025, 3, 2), 0, 0}));
}

namespace {

// The rows in the order of their keys: rows of equal totals come in no set order.
std::vector<UsageRow> byKey(std::vector<UsageRow> rows)
{
    std::sort(rows.begin(), rows.end(), [](const UsageRow &a, const UsageRow &b) { return a.key < b.key; });
    return rows;
}

} // namespace

// Guards against rows outside a range leaking into its totals, or rows inside being missed, when
// the store holds a long history.
TEST_F(TrackingReportTest, EachRangeOfALongHistoryCountsAsItsOwnIntervalsAlone)
{
    const QDateTime now = at(5, 12);
    const std::vector<Interval> history = fake::longHistory(8000, now);
    fake::insertAll(*store, history);
    const QDateTime first = history.front().startedAt;
    const QDateTime middle = first.addSecs(first.secsTo(now) / 2);
    // Each range, and whether anything counts in it.
    const std::tuple<const char *, QDateTime, QDateTime, bool> ranges[] = {
        {"today", at(5, 0), now, true},
        {"yesterday", at(4, 0), at(5, 0), true},
        {"this month", at(1, 0), now, true},
        {"a month in the middle", middle, middle.addMonths(1), true},
        {"the first days", first.addDays(-1), first.addDays(10), true},
        {"before anything was tracked", first.addDays(-40), first.addDays(-10), false},
        {"after now", now.addSecs(1800), now.addSecs(7200), false},
        {"everything", first.addDays(-1), now.addDays(1), true},
    };
    for (const auto &[name, from, to, counts] : ranges) {
        SCOPED_TRACE(name);
        // A fresh store for each range, so rows from the previous pass can't add to the expected
        // totals.
        auto alone = TrackingStore::openInMemory(clock);
        ASSERT_TRUE(alone);
        fake::insertAll(**alone, fake::overlapping(history, from, to));
        auto expected = TrackingReport::build(**alone, from, to, calendar);
        auto report = TrackingReport::build(*store, from, to, calendar);
        ASSERT_TRUE(expected);
        ASSERT_TRUE(report);
        EXPECT_EQ(byKey(report->desktops), byKey(expected->desktops));
        EXPECT_EQ(byKey(report->applications), byKey(expected->applications));
        // Days are compared unsorted, because their order is part of the result.
        EXPECT_EQ(report->days, expected->days);
        // Without this check, two reports that were both wrongly empty would still agree.
        EXPECT_EQ(report->desktops.empty(), !counts);
    }
}
