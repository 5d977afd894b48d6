#pragma once

#include "core/common/Clock.h"

#include <QDateTime>
#include <QList>
#include <map>
#include <memory>
#include <mutex>

namespace vorlune::fake {

// A clock that moves only when a test advances it; scheduled calls run, in time order,
// as the clock passes them. A background thread's sleep moves time by the wait asked
// and is recorded, so every wait takes no real time and can be read back.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime wallStart = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC));

    double now() const override;
    QDateTime wallNow() const override;
    std::unique_ptr<ScheduledCall> schedule(double seconds, std::function<void()> action) override;
    void schedule(double seconds, QObject *context, std::function<void()> action) override;
    // Runs no scheduled call: those belong to the main thread.
    bool sleep(double seconds, const CancelToken &cancel) override;

    // Moves time forward, running every call that falls due on the way; how many ran.
    int advance(double seconds);
    // Sets the date, as when the user changes it; monotonic time stays where it is.
    void setWallNow(QDateTime wallNow);
    int pendingCalls() const { return static_cast<int>(m_calls.size()); }
    // How many calls were ever scheduled.
    int scheduledCount() const { return static_cast<int>(m_nextId); }
    QList<double> sleeps() const;

private:
    class Call;
    // Guards the time and the sleeps, which a background thread may move.
    mutable std::mutex m_mutex;
    double m_now = 1000;
    double m_origin = 1000;
    QDateTime m_wallStart;
    QList<double> m_sleeps;
    long long m_nextId = 0;
    // Keyed by (due time, order of scheduling), so equal times run in the order asked.
    std::map<std::pair<double, long long>, std::function<void()>> m_calls;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vorlune::fake
