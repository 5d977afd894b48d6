/*
 * Maps window frames from display coordinates into a thumbnail with one scale and a centring
 * offset, giving one rectangle per frame in the same order.
 */
#include "core/spaces/PreviewLayout.h"

#include <algorithm>

namespace vorlune::PreviewLayout {

QList<QRectF> layout(const QList<QRectF> &frames, const QRectF &displayFrame, const QSizeF &size)
{
    QList<QRectF> result;
    // The negated comparisons also catch NaN. Zero rectangles are returned so that results still
    // match the frames by index.
    if (!(displayFrame.width() > 0) || !(displayFrame.height() > 0) || !(size.width() > 0) || !(size.height() > 0)) {
        result.fill(QRectF(0, 0, 0, 0), frames.size());
        return result;
    }
    // The smaller ratio fits both directions: a 1920x1080 display in a 192x192 thumbnail gives s =
    // 0.1 and offsetY = (192 - 108) * 0.5 = 42.
    const double s = std::min(size.width() / displayFrame.width(), size.height() / displayFrame.height());
    const double offsetX = (size.width() - displayFrame.width() * s) * 0.5;
    const double offsetY = (size.height() - displayFrame.height() * s) * 0.5;
    for (const QRectF &frame : frames) {
        result.append(QRectF((frame.left() - displayFrame.left()) * s + offsetX,
                             (frame.top() - displayFrame.top()) * s + offsetY, frame.width() * s,
                             frame.height() * s));
    }
    return result;
}

} // namespace vorlune::PreviewLayout
