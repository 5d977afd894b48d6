#pragma once

#include "core/tracking/TrackingStore.h"
#include "platform/fake/ManualClock.h"

#include <QDateTime>
#include <memory>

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
