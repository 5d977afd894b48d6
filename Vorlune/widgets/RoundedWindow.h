#pragma once

#include "Vorlune/widgets/CompositorCheck.h"

#include <QColor>
#include <QRectF>

class QWidget;

namespace vorlune::app {

// A window drawn as a rounded card on a see-through background (the name card,
// the tour card, the voice panel). With a compositing manager the corners stay
// see-through. Without one, what the window leaves unpainted shows black: the
// window is cut to its rounded outline and drawn opaque.

// Whether a fit asks if a compositor runs, or goes by what the last fit found, for
// an outline that changes while the window is shown.
enum class RoundedFit { askCompositor, lastCompositor };

// Cuts `window` to the rounded rectangle `outline` (in its own coordinates) while
// no compositor runs; removes the cut while one does. Called again whenever the
// window is shown or its outline changes.
void fitToRoundedOutline(QWidget &window, const QRectF &outline, double radius, CompositorCheck &compositor,
                         RoundedFit fit = RoundedFit::askCompositor);

// The colour to fill the card with: as given with a compositor, opaque without
// (as the last fit found).
QColor cardFill(QColor colour, const CompositorCheck &compositor);

} // namespace vorlune::app
