#pragma once

#include <functional>
#include <optional>

namespace vorlune {

// How long the user of this session has given no input of any kind (keyboard, pointer, …).
class IdleSource {
public:
    virtual ~IdleSource() = default;
    // Seconds since the last input event; NaN when it cannot be told.
    virtual double secondsSinceInput() = 0;
    // Alarms instead of polling, where the source has them: see IdleMonitor::watchThreshold.
    virtual bool watchThreshold(std::optional<double> threshold, std::function<void(bool idle)> crossed)
    {
        (void)threshold;
        (void)crossed;
        return false;
    }
};

} // namespace vorlune
