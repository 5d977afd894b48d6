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
