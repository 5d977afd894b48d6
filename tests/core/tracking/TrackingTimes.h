#pragma once

#include "platform/fake/ManualClock.h"

#include <QDateTime>

namespace vorlune::fake {

// 2025-03-04 plus the given time of day, in UTC.
inline QDateTime utc(int hour, int minute = 0, int second = 0, int msec = 0, int day = 4, int month = 3,
                     int year = 2025)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC);
}

} // namespace vorlune::fake
