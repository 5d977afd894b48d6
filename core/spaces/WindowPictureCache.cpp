#include "core/spaces/WindowPictureCache.h"

#include "core/common/MemoryRelease.h"

#include <algorithm>
#include <cmath>

namespace vorlune {

QSize WindowPictureCache::storedSize(QSize size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    const double factor = std::min({1.0, double(largestWidth) / size.width(), double(largestHeight) / size.height()});
    return QSize(std::max(1, int(std::lround(size.width() * factor))),
                 std::max(1, int(std::lround(size.height() * factor))));
}

void WindowPictureCache::store(quint32 window, WindowPicture picture)
{
    std::lock_guard guard(m_lock);
    evictLocked(window);
    if (!picture.isValid() || picture.byteCount() > m_budget)
        return;
    while (m_bytes + picture.byteCount() > m_budget && !m_entries.empty()) {
        const auto oldest = std::min_element(m_entries.begin(), m_entries.end(), [](const auto &a, const auto &b) {
            return a.second.serial < b.second.serial;
        });
        evictLocked(oldest->first);
    }
    m_bytes += picture.byteCount();
    m_entries[window] = Entry{std::move(picture), ++m_serial};
}

std::optional<WindowPicture> WindowPictureCache::picture(quint32 window) const
{
    std::lock_guard guard(m_lock);
    const auto found = m_entries.find(window);
    if (found == m_entries.end())
        return std::nullopt;
    return found->second.picture;
}

void WindowPictureCache::evict(quint32 window)
{
    qsizetype before = 0, after = 0;
    {
        std::lock_guard guard(m_lock);
        before = m_bytes;
        evictLocked(window);
        after = m_bytes;
    }
    // The pictures of windows that are gone are not needed again: after a flood the
    // memory they took goes back to the system.
    memory::released(before - after);
}

void WindowPictureCache::keepOnly(const QSet<quint32> &windows)
{
    qsizetype before = 0, after = 0;
    {
        std::lock_guard guard(m_lock);
        before = m_bytes;
        QList<quint32> gone;
        for (const auto &[window, entry] : m_entries) {
            if (!windows.contains(window))
                gone.append(window);
        }
        for (const quint32 window : gone)
            evictLocked(window);
        after = m_bytes;
    }
    memory::released(before - after);
}

void WindowPictureCache::evictLocked(quint32 window)
{
    const auto found = m_entries.find(window);
    if (found == m_entries.end())
        return;
    m_bytes -= found->second.picture.byteCount();
    m_entries.erase(found);
}

qsizetype WindowPictureCache::byteCount() const
{
    std::lock_guard guard(m_lock);
    return m_bytes;
}

qsizetype WindowPictureCache::count() const
{
    std::lock_guard guard(m_lock);
    return qsizetype(m_entries.size());
}

} // namespace vorlune
