#pragma once

#include "core/tracking/TrackingClock.h"

#include <memory>

namespace vorlune {

// The machine's clock, in UTC.
class SystemClock : public TrackingClock {
public:
    QDateTime now() const override;

    static std::shared_ptr<TrackingClock> shared();
};

} // namespace vorlune
