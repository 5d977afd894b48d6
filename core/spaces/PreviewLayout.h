#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

namespace vorlune {

// Where each window of a desktop goes in a thumbnail: the whole display fits,
// aspect kept, centred; rectangles in thumbnail points, origin top left.
namespace PreviewLayout {

QList<QRectF> layout(const QList<QRectF> &frames, const QRectF &displayFrame, const QSizeF &size);

} // namespace PreviewLayout

} // namespace vorlune
