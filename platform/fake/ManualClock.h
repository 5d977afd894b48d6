#pragma once

#include "core/common/Clock.h"

#include <QDateTime>
#include <map>
#include <memory>

namespace vorlune::fake {

// A clock that moves only when a test advances it; scheduled calls run, in time order,
// as the clock passes them.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime wallStart = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC));

    double now() const override { return m_now; }
    QDateTime wallNow() const override;
    std::unique_ptr<ScheduledCall> schedule(double seconds, std::function<void()> action) override;

    // Moves time forward, running every call that falls due on the way.
    void advance(double seconds);
    int pendingCalls() const { return static_cast<int>(m_calls.size()); }

private:
    class Call;
    double m_now = 1000;
    double m_origin = 1000;
    QDateTime m_wallStart;
    long long m_nextId = 0;
    // Keyed by (due time, order of scheduling), so equal times run in the order asked.
    std::map<std::pair<double, long long>, std::function<void()>> m_calls;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vorlune::fake
