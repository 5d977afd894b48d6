/*
 * Implements a real-time SwitchClock as one shared process-wide instance that reads the steady
 * clock and sleeps on the cancel token, so a cancellation can end the wait early.
 */
#include "core/switching/SwitchClock.h"

#include <chrono>
#include <cmath>

namespace vorlune {

namespace {

class SteadySwitchClock final : public SwitchClock {
public:
    double now() const override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    bool sleep(double seconds, const CancelToken &cancel) override
    {
        if (cancel.isCancelled())
            return false;
        // Written as a negation so NaN is caught too; an infinite wait also returns at once.
        if (!(seconds > 0) || !std::isfinite(seconds))
            return true;
        return cancel.waitFor(std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(seconds)));
    }
};

} // namespace

std::shared_ptr<SwitchClock> SwitchClock::steady()
{
    static const auto clock = std::make_shared<SteadySwitchClock>();
    return clock;
}

} // namespace vorlune
