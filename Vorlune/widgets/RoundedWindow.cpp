/*
 * Cuts a window to a rounded shape with a mask when no compositor is running, and makes its fill
 * opaque to match.
 */
#include "Vorlune/widgets/RoundedWindow.h"

#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace vorlune::app {

void fitToRoundedOutline(QWidget &window, const QRectF &outline, double radius, CompositorCheck &compositor,
                         RoundedFit fit)
{
    const bool compositing = fit == RoundedFit::askCompositor ? compositor.ask() : compositor.lastAnswer();
    if (compositing) {
        // A mask left from before would still cut the window with hard edges.
        if (!window.mask().isEmpty())
            window.clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(outline, radius, radius);
    const QRegion shape(path.toFillPolygon().toPolygon());
    // Setting the mask only when it differs spares needless work on repeated fits.
    if (window.mask() != shape)
        window.setMask(shape);
}

QColor cardFill(QColor colour, const CompositorCheck &compositor)
{
    // Painting goes by what the last fit found: it asks the X server nothing.
    if (!compositor.lastAnswer())
        colour.setAlpha(255);
    return colour;
}

} // namespace vorlune::app
