/*
 * Allocates side times ratio pixels each way, so 20 points at 1.5 give 30.
 */
#include "Vorlune/widgets/ClearSquare.h"

namespace vorlune::app {

QPixmap clearSquare(int side, qreal ratio)
{
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace vorlune::app
