#pragma once

#include <QtGlobal>
#include <optional>

namespace vorlune {

// Finds the icon to show among the sizes a window offers (_NET_WM_ICON: width,
// height, then the pixels, one 32-bit value each, size after size) by reading
// their headers alone, so that only the chosen size's pixels are read: one of
// 4096 × 4096 before it costs two values, not 64 MiB. The icon nearest to 64
// pixels is chosen, larger ones preferred, of at most 1024 pixels a side. The walk
// stops at a header that claims more than the list holds and after 16 sizes.
class WindowIconWalk {
public:
    // `totalValues`: how many 32-bit values the whole list holds.
    explicit WindowIconWalk(quint32 totalValues) : m_total(totalValues) {}

    // Where the next header (two values) is to be read; absent once the walk is over.
    std::optional<quint32> nextHeader() const;
    // The header read at nextHeader().
    void header(quint32 width, quint32 height);

    struct Icon {
        quint32 offset; // of its first pixel
        int width;
        int height;

        bool operator==(const Icon &) const = default;
    };
    // The size to read; absent when no size can be shown.
    std::optional<Icon> chosen() const { return m_best; }

    static constexpr quint32 largestSide = 1024;
    static constexpr int mostSizes = 16;

private:
    quint32 m_total;
    quint32 m_at = 0;
    int m_sizes = 0;
    bool m_over = false;
    std::optional<Icon> m_best;
};

} // namespace vorlune
