/*
 * Walks a list of icon sizes by their headers. The caller reads two values at nextHeader() and
 * hands them to header(), until nextHeader() gives none.
 */
#include "core/spaces/WindowIconWalk.h"

#include <algorithm>

namespace vorlune {

std::optional<quint32> WindowIconWalk::nextHeader() const
{
    if (m_over || m_sizes >= mostSizes || quint64(m_at) + 2 > m_total)
        return std::nullopt;
    return m_at;
}

void WindowIconWalk::header(quint32 width, quint32 height)
{
    const quint64 pixels = quint64(width) * height;
    // An empty size cannot be stepped over, nor one that claims more than is left.
    if (pixels == 0 || quint64(m_at) + 2 + pixels > m_total) {
        m_over = true;
        return;
    }
    ++m_sizes;
    if (width <= largestSide && height <= largestSide) {
        const int side = int(std::max(width, height));
        const int bestSide = m_best ? std::max(m_best->width, m_best->height) : 0;
        // Below 64 a larger side wins; from 64 on, the smallest side not under 64: sides of 32,
        // 256, 128 and 48 leave 128.
        const bool better = !m_best || (bestSide < 64 ? side > bestSide : (side >= 64 && side < bestSide));
        if (better)
            m_best = Icon{m_at + 2, int(width), int(height)};
    }
    m_at = quint32(quint64(m_at) + 2 + pixels);
}

} // namespace vorlune
