#pragma once

#include "core/switching/CancelToken.h"

#include <memory>

namespace vorlune {

// Time as the switching code sees it, so tests can run every wait in no time.
class SwitchClock {
public:
    virtual ~SwitchClock() = default;

    // Monotonic seconds.
    virtual double now() const = 0;
    // Blocks the calling background thread; never called on the main thread.
    // False when the wait was cut short by `cancel`.
    virtual bool sleep(double seconds, const CancelToken &cancel) = 0;

    static std::shared_ptr<SwitchClock> steady();
};

} // namespace vorlune
