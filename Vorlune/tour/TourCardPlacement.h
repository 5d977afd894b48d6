#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

namespace vorlune::app {

// Where the tour card goes on a screen: at the top centre, 12 pixels below the top
// of the screen's visible area, unless a window it must keep clear of stands there;
// then at the bottom centre, then in a corner.
struct TourCardPlacement {
    static constexpr int margin = 12;

    // The card's top-left corner in `visible` for a card of `size`, in the first
    // place that leaves every rectangle of `keepClear` uncovered; none when no
    // place does.
    static std::optional<QPoint> clearSpot(const QRect &visible, QSize size, const QList<QRect> &keepClear);
    // The place that covers the least of `keepClear`, the earlier one on a tie.
    static QPoint leastCovering(const QRect &visible, QSize size, const QList<QRect> &keepClear);
    // The places tried, in order.
    static QList<QPoint> spots(const QRect &visible, QSize size);
};

} // namespace vorlune::app
