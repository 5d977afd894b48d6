/*
 * Composes one picture of a desktop from its windows' bounds and images. compose() checks the
 * pixel size, has the bounds laid out within the target size, then paints each window as shadow,
 * dark body, image and outline. It works in unscaled units and lets the painter apply the scale.
 */
#include "Vorlune/board/PreviewComposer.h"

#include "core/spaces/PreviewLayout.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace vorlune::app::PreviewComposer {

QList<QRectF> layout(const QList<QRectF> &frames, const QRectF &displayFrame, const QSizeF &size)
{
    return PreviewLayout::layout(frames, displayFrame, size);
}

std::optional<QImage> compose(const QList<PreviewWindow> &windows, const QRectF &displayFrame, const QSizeF &size,
                              double scale)
{
    const double pixelWidth = size.width() * scale;
    // A size of 176 x 110 at scale 2 gives 352 x 220 pixels; fractions are cut off below.
    const double pixelHeight = size.height() * scale;
    // The callers pass sane sizes; a product that is not a usable pixel count gives no bitmap.
    if (!std::isfinite(pixelWidth) || !std::isfinite(pixelHeight) || pixelWidth < 1 || pixelHeight < 1
        || pixelWidth > 32768 || pixelHeight > 32768)
        return std::nullopt;
    QImage bitmap(int(pixelWidth), int(pixelHeight), QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        return std::nullopt;
    // A new QImage holds undefined pixels, so it is cleared before anything is blended onto it.
    bitmap.fill(Qt::transparent);

    QList<QRectF> frames;
    for (const PreviewWindow &window : windows)
        frames.append(window.bounds);
    const QList<QRectF> rects = layout(frames, displayFrame, size);
    const qsizetype pairs = std::min(windows.size(), rects.size());

    QPainter painter(&bitmap);
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Painted from last to first, so the first window ends up on top.
    for (qsizetype i = pairs - 1; i >= 0; --i) {
        const QRectF rect = rects[i];
        QPainterPath path;
        path.addRoundedRect(rect, cornerRadius, cornerRadius);

        // A soft shadow one point below: a few widening translucent rings stand in for a blur of 4 points.
        painter.save();
        painter.setPen(Qt::NoPen);
        for (int ring = 4; ring >= 1; --ring) {
            QPainterPath shadow;
            shadow.addRoundedRect(rect.translated(0, 1).adjusted(-ring, -ring, ring, ring), cornerRadius + ring,
                                  cornerRadius + ring);
            // Each ring has alpha 31 of 255. All four overlap at the window's edge, for about 40%
            // black, and only one reaches the outermost unit, for about 12%.
            painter.setBrush(QColor(0, 0, 0, int(0.5 * 255 / 4.0)));
            painter.drawPath(shadow);
        }
        // Shows through wherever the window's image is transparent, in place of the stacked
        // shadow.
        painter.setBrush(QColor::fromRgbF(0.15f, 0.15f, 0.15f, 1.0f));
        painter.drawPath(path);
        painter.restore();

        painter.save();
        painter.setClipPath(path);
        painter.drawImage(rect, windows[i].image);
        painter.restore();

        QPen outline(QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.14f));
        // One bitmap pixel wide at whatever scale.
        outline.setWidthF(1.0 / scale);
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    // Painting must end before the bitmap is handed over.
    painter.end();
    return bitmap;
}

} // namespace vorlune::app::PreviewComposer
