#include "Vorlune/widgets/DesktopBadge.h"

#include "Vorlune/widgets/DesktopIcon.h"
#include "Vorlune/widgets/Palette.h"

#include <QPainter>
#include <QPixmap>

namespace vorlune::app {

namespace {

QPixmap badge(const QString &text, const QColor &fill, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const qreal inset = size * 0.06;
    painter.drawRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), size * 0.22, size * 0.22);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(int(size * (text.size() > 1 ? 0.46 : 0.6)));
    painter.setFont(font);
    painter.setPen(fill.lightnessF() > 0.7 ? QColor(0x0E, 0x11, 0x16) : Qt::white);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, text);
    return pixmap;
}

} // namespace

QString DesktopBadge::text(const Desktop &desktop)
{
    return DesktopIcon::fallbackText(desktop);
}

QIcon DesktopBadge::icon(const Desktop &desktop, int size)
{
    return QIcon(DesktopIcon::pixmap(desktop, size, DesktopIcon::Symbol::chosen, Palette::teal()));
}

QIcon DesktopBadge::menuIcon(const Desktop &desktop, int size)
{
    return QIcon(DesktopIcon::pixmap(desktop, size, DesktopIcon::Symbol::chosenOrAutomatic, Palette::teal()));
}

QIcon DesktopBadge::applicationIcon(bool unsupported, int size)
{
    return QIcon(badge(unsupported ? QStringLiteral("!") : QStringLiteral("V"),
                       unsupported ? Palette::amber() : Palette::teal(), size));
}

} // namespace vorlune::app
