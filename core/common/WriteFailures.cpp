/*
 * Keeps the set of paths whose writes are failing, so repeated failures of one path call `tell`
 * once until a success clears it.
 */
#include "core/common/WriteFailures.h"

namespace vorlune {

void WriteFailures::report(const QString &path, const QString &reason)
{
    {
        std::lock_guard guard(m_mutex);
        if (reason.isEmpty()) {
            m_failing.remove(path);
            return;
        }
        if (m_failing.contains(path))
            return;
        m_failing.insert(path);
    }
    // Runs after the lock is released, so `tell` may call back into this object.
    if (tell)
        tell(path, reason);
}

bool WriteFailures::isFailing(const QString &path) const
{
    std::lock_guard guard(m_mutex);
    return m_failing.contains(path);
}

} // namespace vorlune
