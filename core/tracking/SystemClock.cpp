/*
 * Creates one clock on the first shared() call and hands that same instance to later callers.
 */
#include "core/tracking/SystemClock.h"

namespace vorlune {

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

std::shared_ptr<TrackingClock> SystemClock::shared()
{
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace vorlune
