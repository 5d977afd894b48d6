#pragma once

#include "core/switching/SwitchClock.h"

#include <QList>
#include <mutex>

namespace vorlune::fake {

// A clock whose time moves only by the sleeps asked of it, so every wait takes no
// real time and the waits can be read back.
class ManualSwitchClock final : public SwitchClock {
public:
    double now() const override;
    bool sleep(double seconds, const CancelToken &cancel) override;

    void advance(double seconds);
    QList<double> sleeps() const;

private:
    mutable std::mutex m_mutex;
    double m_now = 1000;
    QList<double> m_sleeps;
};

} // namespace vorlune::fake
