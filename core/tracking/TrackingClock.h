#pragma once

#include <QDateTime>

namespace vorlune {

// Where time tracking and the notes read the current date; tests give a clock they move by hand.
class TrackingClock {
public:
    virtual ~TrackingClock() = default;
    virtual QDateTime now() const = 0;
};

} // namespace vorlune
