#include "Vorlune/widgets/EaseOut.h"

#include <QEasingCurve>
#include <QPointF>

namespace vorlune::app {

double easeOut(double progress)
{
    // The cubic Bézier curve (0, 0), (0.58, 1), (1, 1).
    static const QEasingCurve curve = [] {
        QEasingCurve bezier(QEasingCurve::BezierSpline);
        bezier.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return bezier;
    }();
    // The curve's own ends are a hair off 0 and 1; a finished motion must stand exactly in place.
    if (progress <= 0)
        return 0;
    if (progress >= 1)
        return 1;
    return curve.valueForProgress(progress);
}

} // namespace vorlune::app
