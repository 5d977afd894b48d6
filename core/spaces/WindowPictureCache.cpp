/*
 * Shrinks window pictures and keeps them by window within a byte budget, dropping the one stored
 * longest ago first; looking a picture up does not renew it. Bytes that other holders report count
 * against the same budget, though only pictures kept here can be dropped. m_lock guards the
 * entries and both byte totals, and the functions ending in Locked expect the caller to hold it.
 * The functions that free pictures for good report the freed bytes after giving up the lock.
 */
#include "core/spaces/WindowPictureCache.h"

#include "core/common/MemoryRelease.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vorlune {

QSize WindowPictureCache::storedSize(QSize size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    // The smallest ratio keeps the proportions, and the 1.0 prevents enlarging. A window twice as
    // wide as largestWidth but within largestHeight is halved both ways. A very thin one could
    // round to 0, so each side is at least 1.
    const double factor = std::min({1.0, double(largestWidth) / size.width(), double(largestHeight) / size.height()});
    return QSize(std::max(1, int(std::lround(size.width() * factor))),
                 std::max(1, int(std::lround(size.height() * factor))));
}

// Makes each stored pixel the mean of the block of source pixels it covers. The caller must supply
// a readable row of width × 4 bytes at each multiple of stride.
WindowPicture WindowPictureCache::scaledDown(const uchar *pixels, QSize size, qsizetype stride, bool opaque)
{
    const QSize to = storedSize(size);
    if (to.isEmpty())
        return {};
    const int width = size.width();
    const int height = size.height();
    QByteArray stored(qsizetype(to.width()) * to.height() * 4, Qt::Uninitialized);
    // Each channel of each column, summed over the rows one stored row covers.
    std::vector<quint32> columns(size_t(width) * 4);
    for (int row = 0; row < to.height(); ++row) {
        // Each block ends where the next begins, so no source row is skipped or used twice: 5 rows
        // into 2 give 0 to 2 and 2 to 5. The target is never larger than the source, so a block
        // has at least one row and one column, and the count below is never 0.
        const int top = int(qint64(row) * height / to.height());
        const int bottom = int(qint64(row + 1) * height / to.height());
        std::fill(columns.begin(), columns.end(), 0u);
        for (int y = top; y < bottom; ++y) {
            const uchar *line = pixels + qsizetype(y) * stride;
            for (int x = 0; x < width; ++x) {
                quint32 pixel = 0;
                // Copying the four bytes reads the pixel without asking for an aligned address.
                std::memcpy(&pixel, line + qsizetype(x) * 4, 4);
                quint32 *sum = &columns[size_t(x) * 4];
                sum[0] += pixel >> 24;
                sum[1] += (pixel >> 16) & 0xFF;
                sum[2] += (pixel >> 8) & 0xFF;
                sum[3] += pixel & 0xFF;
            }
        }
        for (int column = 0; column < to.width(); ++column) {
            const int left = int(qint64(column) * width / to.width());
            const int right = int(qint64(column + 1) * width / to.width());
            quint64 sums[4] = {};
            for (int x = left; x < right; ++x) {
                for (int channel = 0; channel < 4; ++channel)
                    sums[channel] += columns[size_t(x) * 4 + channel];
            }
            const quint64 count = quint64(right - left) * quint64(bottom - top);
            quint32 mean[4];
            // Adding half the count rounds to the nearest value: a sum of 7 over 4 pixels gives 9
            // / 4 = 2, where plain division gives 1.
            for (int channel = 0; channel < 4; ++channel)
                mean[channel] = quint32((sums[channel] + count / 2) / count);
            // For an opaque window the top byte of the source is disregarded and full alpha
            // written.
            const quint32 pixel =
                ((opaque ? 0xFFu : mean[0]) << 24) | (mean[1] << 16) | (mean[2] << 8) | mean[3];
            std::memcpy(stored.data() + (qsizetype(row) * to.width() + column) * 4, &pixel, 4);
        }
    }
    return WindowPicture{to, std::move(stored)};
}

void WindowPictureCache::store(quint32 window, WindowPicture picture)
{
    std::lock_guard guard(m_lock);
    // The old picture goes first, even when the new one is then refused, so an outdated picture
    // never stays and its bytes are not counted twice.
    evictLocked(window);
    if (!picture.isValid() || picture.byteCount() > m_budget)
        return;
    // Room is made before the new entry exists, so the new picture cannot be the one dropped.
    makeRoomLocked(picture.byteCount());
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

// Each store takes a new serial, so a caller can tell by comparing serials whether the picture was
// replaced in between.
std::optional<WindowPictureCache::Stored> WindowPictureCache::stored(quint32 window) const
{
    std::lock_guard guard(m_lock);
    const auto found = m_entries.find(window);
    if (found == m_entries.end())
        return std::nullopt;
    return Stored{found->second.picture, found->second.serial};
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
        // The windows are collected first because evictLocked() erases entries, which would
        // invalidate the iterator of a loop still standing on one.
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

// A holder's report replaces its previous one, and 0 or less withdraws it. With a budget of 100
// and 60 bytes stored, a report of 50 drops the oldest pictures until at most 50 bytes remain.
void WindowPictureCache::setHeldElsewhere(const void *holder, qsizetype bytes)
{
    qsizetype before = 0, after = 0;
    {
        std::lock_guard guard(m_lock);
        before = m_bytes;
        const auto found = m_elsewhere.find(holder);
        // The holder's previous share is taken off before the new one is added, or repeated
        // reports would pile up in the total.
        m_elsewhereBytes -= found == m_elsewhere.end() ? 0 : found->second;
        if (bytes > 0) {
            m_elsewhere[holder] = bytes;
            m_elsewhereBytes += bytes;
        } else if (found != m_elsewhere.end()) {
            m_elsewhere.erase(found);
        }
        makeRoomLocked(0);
        after = m_bytes;
    }
    memory::released(before - after);
}

qsizetype WindowPictureCache::heldElsewhere() const
{
    std::lock_guard guard(m_lock);
    return m_elsewhereBytes;
}

void WindowPictureCache::makeRoomLocked(qsizetype room)
{
    // Ends when nothing is left to drop, even if the bytes held elsewhere still exceed the budget.
    while (m_bytes + m_elsewhereBytes + room > m_budget && !m_entries.empty()) {
        const auto oldest = std::min_element(m_entries.begin(), m_entries.end(), [](const auto &a, const auto &b) {
            return a.second.serial < b.second.serial;
        });
        evictLocked(oldest->first);
    }
}

void WindowPictureCache::evictLocked(quint32 window)
{
    const auto found = m_entries.find(window);
    if (found == m_entries.end())
        return;
    // The size is read before the erase, which destroys the entry.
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
