#pragma once

#include "core/tracking/TrackingDate.h"
#include "core/tracking/TrackingStore.h"
#include "platform/fake/ManualClock.h"

#include <SQLiteCpp/Statement.h>

#include <QDateTime>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace vorlune::fake {

// 2025-03-04 plus the given time of day, in UTC.
inline QDateTime utc(int hour, int minute = 0, int second = 0, int msec = 0, int day = 4, int month = 3,
                     int year = 2025)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC);
}

// A stretch of time on desktop `key` of the display "Main"; the test adds the
// application in front, if any.
inline Interval intervalOn(const QString &key, const QString &name, QDateTime start, std::optional<QDateTime> end,
                           bool idle = false)
{
    Interval interval;
    interval.spaceKey = key;
    interval.spaceName = name;
    interval.displayUuid = QStringLiteral("Main");
    interval.startedAt = std::move(start);
    interval.endedAt = std::move(end);
    interval.isIdle = idle;
    return interval;
}

// A long history that ends at `now`: `count` intervals one after another, a minute to
// eight hours each with gaps between, on six desktops and ten applications (some without
// one), every seventh idle, a desktop renamed halfway. Among them the awkward ones: one
// that lasts from the first day to the last, one still open, one that starts after `now`
// (a clock set back since), and two that start together under different names.
inline std::vector<Interval> longHistory(int count, const QDateTime &now)
{
    std::vector<Interval> history;
    history.reserve(size_t(count) + 4);
    QDateTime at = now;
    std::vector<QDateTime> starts;
    for (int i = 0; i < count; ++i) {
        at = at.addSecs(-(60 + qint64(i) * 7919 % (8 * 3600)) - qint64(i) * 31 % 900);
        starts.push_back(at);
    }
    for (int i = count - 1; i >= 0; --i) {
        const int n = count - 1 - i;
        const QDateTime start = starts[size_t(i)];
        const QDateTime end = start.addSecs(60 + qint64(i) * 7919 % (8 * 3600));
        const int desk = n % 6;
        const QString name = desk == 0 && n > count / 2 ? QStringLiteral("Renamed") : QStringLiteral("Desk %1").arg(desk);
        Interval interval = intervalOn(QStringLiteral("desktop-%1").arg(desk), name, start, end, n % 7 == 0);
        if (n % 11 != 0) {
            interval.appBundleId = QStringLiteral("org.example.app%1").arg(n % 10);
            interval.appName = QStringLiteral("App %1").arg(n % 10);
        }
        history.push_back(std::move(interval));
    }
    const QDateTime first = history.front().startedAt;
    history.push_back(intervalOn(QStringLiteral("desktop-1"), QStringLiteral("Desk 1"), first.addSecs(30),
                                 now.addSecs(-7200)));
    history.push_back(intervalOn(QStringLiteral("desktop-2"), QStringLiteral("Desk 2"), now.addSecs(-600), std::nullopt));
    history.push_back(intervalOn(QStringLiteral("desktop-3"), QStringLiteral("Desk 3"), now.addSecs(3600), std::nullopt));
    const QDateTime together = history[history.size() / 2].startedAt;
    history.push_back(intervalOn(QStringLiteral("desktop-4"), QStringLiteral("Twin A"), together, together.addSecs(90)));
    history.push_back(intervalOn(QStringLiteral("desktop-4"), QStringLiteral("Twin B"), together, together.addSecs(45)));
    return history;
}

// Writes the intervals in one transaction, in order, each as insert() would.
inline void insertAll(TrackingStore &store, const std::vector<Interval> &intervals)
{
    const auto written = store.write([&](SQLite::Database &db) {
        SQLite::Statement insert(db, "INSERT INTO intervals (spaceKey, spaceName, displayUUID, appBundleID, appName, "
                                     "startedAt, endedAt, isIdle) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        const auto text = [](const QString &value) { return value.toStdString(); };
        for (const Interval &interval : intervals) {
            insert.bind(1, text(interval.spaceKey));
            insert.bind(2, text(interval.spaceName));
            insert.bind(3, text(interval.displayUuid));
            interval.appBundleId ? insert.bind(4, text(*interval.appBundleId)) : insert.bind(4);
            interval.appName ? insert.bind(5, text(*interval.appName)) : insert.bind(5);
            insert.bind(6, TrackingDate::text(interval.startedAt).toStdString());
            interval.endedAt ? insert.bind(7, TrackingDate::text(*interval.endedAt).toStdString()) : insert.bind(7);
            insert.bind(8, interval.isIdle ? 1 : 0);
            insert.exec();
            insert.reset();
        }
    });
    ASSERT_TRUE(written) << written.error().description().toStdString();
}

// The intervals of `intervals` that overlap [from, to), in their order.
inline std::vector<Interval> overlapping(const std::vector<Interval> &intervals, const QDateTime &from,
                                         const QDateTime &to)
{
    std::vector<Interval> found;
    for (const Interval &interval : intervals) {
        if (interval.startedAt < to && (!interval.endedAt || *interval.endedAt > from))
            found.push_back(interval);
    }
    return found;
}

// A store in memory whose clock stands at `start` until the test moves it.
class InMemoryTrackingTest : public testing::Test {
protected:
    explicit InMemoryTrackingTest(QDateTime start) : clock(std::make_shared<ManualClock>(std::move(start))) {}

    void SetUp() override
    {
        auto opened = TrackingStore::openInMemory(clock);
        ASSERT_TRUE(opened);
        store = std::move(*opened);
    }

    std::shared_ptr<ManualClock> clock;
    std::unique_ptr<TrackingStore> store;
};

} // namespace vorlune::fake
