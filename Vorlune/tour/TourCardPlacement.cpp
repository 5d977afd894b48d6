/*
 * Picks a corner point for a card from six candidates, working on plain rectangles with no window
 * involved. spots() sets the order of preference, covered() scores a candidate by its overlap, and
 * the two searches take the first one with no overlap or the one with the least.
 */
#include "Vorlune/tour/TourCardPlacement.h"

#include <limits>

namespace vorlune::app {

namespace {

qint64 covered(const QRect &card, const QList<QRect> &keepClear)
{
    qint64 area = 0;
    for (const QRect &rect : keepClear) {
        const QRect common = card.intersected(rect);
        // Rectangles that overlap each other are counted separately, so an area shared by two
        // weighs double.
        if (!common.isEmpty())
            area += qint64(common.width()) * common.height();
    }
    return area;
}

} // namespace

QList<QPoint> TourCardPlacement::spots(const QRect &visible, QSize size)
{
    // In an area 1920 wide starting at 0, a card 400 wide gets centre 760, left 12 and right 1508.
    const int centre = visible.x() + (visible.width() - size.width()) / 2;
    const int left = visible.x() + margin;
    const int right = visible.x() + visible.width() - margin - size.width();
    const int top = visible.y() + margin;
    const int bottom = visible.y() + visible.height() - margin - size.height();
    return {{centre, top}, {centre, bottom}, {left, top}, {right, top}, {left, bottom}, {right, bottom}};
}

std::optional<QPoint> TourCardPlacement::clearSpot(const QRect &visible, QSize size, const QList<QRect> &keepClear)
{
    for (const QPoint &spot : spots(visible, size)) {
        if (covered(QRect(spot, size), keepClear) == 0)
            return spot;
    }
    return std::nullopt;
}

QPoint TourCardPlacement::leastCovering(const QRect &visible, QSize size, const QList<QRect> &keepClear)
{
    QPoint best;
    // Starting from the largest value lets the first spot win at once, so best gets a real
    // candidate.
    qint64 least = std::numeric_limits<qint64>::max();
    for (const QPoint &spot : spots(visible, size)) {
        const qint64 area = covered(QRect(spot, size), keepClear);
        if (area < least) {
            least = area;
            best = spot;
        }
    }
    return best;
}

} // namespace vorlune::app
