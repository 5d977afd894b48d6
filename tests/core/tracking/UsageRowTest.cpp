/*
 * Checks how the store turns intervals into usage rows: seconds per desktop, or per desktop and
 * application, split into active and idle time. A test writes intervals with add() into a fresh
 * store in memory, reads them back through usage() and compares the result with rows built by
 * row(). The clock stands at 11:00 unless a test moves it, and it decides how far an interval
 * without an end has run.
 */
#include "core/tracking/TrackingStore.h"

#include "TrackingTestSupport.h"

#include <gtest/gtest.h>

using namespace vorlune;
using fake::utc;

namespace {

// Filled by position in the tests' brace lists, so a new field belongs at the end, with a default.
// A null name becomes the key in capitals.
struct Given {
    const char *key;
    QDateTime start;
    std::optional<QDateTime> end;
    std::optional<QString> bundle = std::nullopt;
    std::optional<QString> app = std::nullopt;
    bool idle = false;
    const char *name = nullptr;
    std::optional<QString> session = std::nullopt;
};

class UsageRowTest : public fake::InMemoryTrackingTest {
protected:
    UsageRowTest() : InMemoryTrackingTest(utc(11)) {}

    // Has to return void for ASSERT_TRUE to compile. A failed assertion leaves only add(); the
    // test body runs on.
    void add(const Given &given)
    {
        // A session is written once per id, ahead of the first interval that refers to it.
        if (given.session && !knownSessions.contains(*given.session)) {
            ASSERT_TRUE(store->upsertSession({*given.session, *given.session, utc(0), {}, 0, TrackingSession::running}));
            knownSessions.append(*given.session);
        }
        const QString key = QString::fromUtf8(given.key);
        const QString name = given.name ? QString::fromUtf8(given.name) : key.toUpper();
        Interval interval = fake::intervalOn(key, name, given.start, given.end, given.idle);
        interval.sessionId = given.session;
        interval.appBundleId = given.bundle;
        interval.appName = given.app;
        ASSERT_TRUE(store->insert(interval));
    }

    // Uses EXPECT because it returns a value: a failed query marks the test as failed even where
    // the empty result is what the caller expects.
    std::vector<UsageRow> usage(const QDateTime &from, const QDateTime &to, bool byApp,
                                std::optional<QString> session = std::nullopt)
    {
        auto rows = store->usage(from, to, byApp, session);
        EXPECT_TRUE(rows);
        return rows.value_or(std::vector<UsageRow>{});
    }

    QStringList knownSessions;
};

UsageRow row(const char *key, const char *spaceKey, const char *name, std::optional<QString> app, double active,
             double idle)
{
    return {QString::fromUtf8(key), QString::fromUtf8(spaceKey), QString::fromUtf8(name), std::move(app), active, idle};
}

} // namespace

TEST_F(UsageRowTest, IntervalsAreClippedToTheRange)
{
    // 9:00 to 11:00 seen through 10:00 to 12:00 leaves one hour, 3600 seconds.
    add({"a", utc(9), utc(11)});
    EXPECT_EQ(usage(utc(10), utc(12), false), std::vector<UsageRow>{row("a", "a", "A", {}, 3600, 0)});
}

TEST_F(UsageRowTest, OpenIntervalRunsUntilNowOrTheEndOfTheRange)
{
    add({"a", utc(10), std::nullopt});
    // Now is 10:45:30, so the open interval has run 2730 seconds. A range that ends at 10:30 cuts
    // it to 1800, and one that begins at 11:00 lies after now and gets no row.
    clock->setWallNow(utc(10, 45, 30));
    EXPECT_EQ(usage(utc(10), utc(23), false), std::vector<UsageRow>{row("a", "a", "A", {}, 2730, 0)});
    EXPECT_EQ(usage(utc(10), utc(10, 30), false), std::vector<UsageRow>{row("a", "a", "A", {}, 1800, 0)});
    EXPECT_TRUE(usage(utc(11), utc(12), false).empty());
}

TEST_F(UsageRowTest, IntervalsTouchingTheRangeAddNothing)
{
    // One ends just where the range begins, the other starts just where it ends. Neither may leave
    // a row of zero seconds.
    add({"a", utc(8), utc(10)});
    add({"b", utc(12), utc(13)});
    EXPECT_TRUE(usage(utc(10), utc(12), false).empty());
}

TEST_F(UsageRowTest, PerDesktopRowsSumApplicationsAndIdleTime)
{
    add({"a", utc(9), utc(9, 10), QStringLiteral("org.mail"), QStringLiteral("Mail")});
    add({"a", utc(9, 10), utc(9, 30), QStringLiteral("org.web"), QStringLiteral("Web"), true});
    EXPECT_EQ(usage(utc(0), utc(23), false), std::vector<UsageRow>{row("a", "a", "A", {}, 600, 1200)});
}

TEST_F(UsageRowTest, PerApplicationRowsGroupByBundleThenNameThenUnknown)
{
    // The bundle decides the group, so "Mail" and "Mail 2" add up to 900 seconds. An interval with
    // only a name stays apart from them, and one with only a bundle shows the bundle as its name.
    add({"a", utc(9), utc(9, 10), QStringLiteral("org.mail"), QStringLiteral("Mail")});
    add({"a", utc(9, 10), utc(9, 15), QStringLiteral("org.mail"), QStringLiteral("Mail 2")});
    add({"a", utc(9, 15), utc(9, 16), std::nullopt, QStringLiteral("Mail")});
    add({"a", utc(9, 16), utc(9, 18), QStringLiteral("org.only.bundle"), std::nullopt});
    add({"a", utc(9, 18), utc(9, 18, 30)});
    EXPECT_EQ(usage(utc(0), utc(23), true),
              (std::vector<UsageRow>{row("a|org.mail", "a", "A", QStringLiteral("Mail"), 900, 0),
                                     row("a|org.only.bundle", "a", "A", QStringLiteral("org.only.bundle"), 120, 0),
                                     row("a|Mail", "a", "A", QStringLiteral("Mail"), 60, 0),
                                     row("a|unknown", "a", "A", std::nullopt, 30, 0)}));
}

TEST_F(UsageRowTest, RowTakesTheNameOfItsLatestCountedInterval)
{
    add({"a", utc(9), utc(9, 10), {}, {}, false, "Old"});
    add({"a", utc(9, 10), utc(9, 20), {}, {}, false, "New"});
    // Started after now (the clock was set back): counts nothing, renames nothing.
    add({"a", utc(12), std::nullopt, {}, {}, false, "Future"});
    EXPECT_EQ(usage(utc(0), utc(23), false), std::vector<UsageRow>{row("a", "a", "New", {}, 1200, 0)});
}

TEST_F(UsageRowTest, SessionFilterKeepsOnlyThatSession)
{
    // Only the 600 seconds under S1 may count; the other session and the untagged half hour drop
    // out.
    add({"a", utc(9), utc(9, 10), {}, {}, false, nullptr, QStringLiteral("S1")});
    add({"a", utc(9, 10), utc(9, 20), {}, {}, false, nullptr, QStringLiteral("S2")});
    add({"a", utc(9, 20), utc(9, 50)});
    EXPECT_EQ(usage(utc(0), utc(23), false, QStringLiteral("S1")), std::vector<UsageRow>{row("a", "a", "A", {}, 600, 0)});
}

TEST_F(UsageRowTest, RowsComeLargestTotalFirst)
{
    // Lasting 50, 300 and 120 seconds, so the order of insertion differs from the expected one.
    add({"small", utc(9), utc(9, 0, 50)});
    add({"large", utc(9, 1), utc(9, 6)});
    add({"middle", utc(9, 6), utc(9, 8)});
    std::vector<QString> order;
    for (const UsageRow &r : usage(utc(0), utc(23), false))
        order.push_back(r.key);
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("large"), QStringLiteral("middle"), QStringLiteral("small")}));
    EXPECT_TRUE(usage(utc(13), utc(14), false).empty());
}
