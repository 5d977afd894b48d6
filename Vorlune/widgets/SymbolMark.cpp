/*
 * Paints a symbol on a filled square into a pixmap, and collects such pixmaps into the application
 * icon.
 */
#include "Vorlune/widgets/SymbolMark.h"

#include "Vorlune/widgets/ClearSquare.h"
#include "Vorlune/widgets/DesktopIcon.h"
#include "Vorlune/widgets/Palette.h"

#include <QPainter>

namespace vorlune::app {

QPixmap symbolMark(QStringView symbol, const QString &fallback, const QColor &fill, int side, qreal ratio)
{
    QPixmap pixmap = clearSquare(side, ratio);
    QPainter painter(&pixmap);
    DesktopIcon::paintMark(painter, QRectF(0, 0, side, side), symbol.toString(), fallback, fill);
    return pixmap;
}

QIcon applicationIcon()
{
    QIcon icon;
    // Each size is painted afresh instead of scaled from one picture, so the small ones keep crisp
    // edges.
    for (int side : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(symbolMark(u"rectangle.3.group", QStringLiteral("V"), Palette::accent(), side, 1.0));
    return icon;
}

} // namespace vorlune::app
