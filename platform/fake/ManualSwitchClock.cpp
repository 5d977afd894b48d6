#include "platform/fake/ManualSwitchClock.h"

namespace vorlune::fake {

double ManualSwitchClock::now() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

bool ManualSwitchClock::sleep(double seconds, const CancelToken &cancel)
{
    std::lock_guard lock(m_mutex);
    m_sleeps.append(seconds);
    // A cancelled wait ends at once, as a real one would.
    if (cancel.isCancelled())
        return false;
    m_now += seconds;
    return true;
}

void ManualSwitchClock::advance(double seconds)
{
    std::lock_guard lock(m_mutex);
    m_now += seconds;
}

QList<double> ManualSwitchClock::sleeps() const
{
    std::lock_guard lock(m_mutex);
    return m_sleeps;
}

} // namespace vorlune::fake
