#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <optional>

namespace vorlune::app {

// One window as the preview draws it: its picture and where it sits.
struct PreviewWindow {
    QRectF bounds; // global coordinates, origin top left
    QImage image;
};

// Draws a desktop's windows into one thumbnail: each on a dark card with a soft
// shadow, clipped to rounded corners, with a thin light outline. Pictures are
// given front to back; the frontmost ends on top.
namespace PreviewComposer {

inline constexpr double cornerRadius = 3.0;

QList<QRectF> layout(const QList<QRectF> &frames, const QRectF &displayFrame, const QSizeF &size);
// Absent when the bitmap cannot be made (no positive, finite pixel size).
std::optional<QImage> compose(const QList<PreviewWindow> &windows, const QRectF &displayFrame, const QSizeF &size,
                              double scale);

} // namespace PreviewComposer

} // namespace vorlune::app
