#pragma once

#include "core/tracking/TrackingClock.h"

#include <memory>

namespace vorlune::fake {

// A clock that stands still until a test moves it.
class FakeClock : public TrackingClock {
public:
    explicit FakeClock(QDateTime start) : current(std::move(start)) {}

    QDateTime now() const override { return current; }
    void advance(double seconds) { current = current.addMSecs(qint64(seconds * 1000)); }

    QDateTime current;
};

// 2025-03-04 plus the given time of day, in UTC.
inline QDateTime utc(int hour, int minute = 0, int second = 0, int msec = 0, int day = 4, int month = 3,
                     int year = 2025)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC);
}

} // namespace vorlune::fake
