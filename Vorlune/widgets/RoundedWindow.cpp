#include "Vorlune/widgets/RoundedWindow.h"

#include "platform/x11/X11WindowHints.h"

#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace vorlune::app {

namespace {

// What the last fit found: painting asks the X server nothing.
bool compositing = true;

} // namespace

void fitToRoundedOutline(QWidget &window, const QRectF &outline, double radius, RoundedFit fit)
{
    if (fit == RoundedFit::askCompositor)
        compositing = x11::isCompositing();
    if (compositing) {
        if (!window.mask().isEmpty())
            window.clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(outline, radius, radius);
    const QRegion shape(path.toFillPolygon().toPolygon());
    if (window.mask() != shape)
        window.setMask(shape);
}

QColor cardFill(QColor colour)
{
    if (!compositing)
        colour.setAlpha(255);
    return colour;
}

} // namespace vorlune::app
