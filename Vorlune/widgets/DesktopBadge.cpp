#include "Vorlune/widgets/DesktopBadge.h"

#include "Vorlune/widgets/Palette.h"
#include "core/catalog/DesktopAppearance.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QTextBoundaryFinder>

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

// Each badge is drawn once and then handed out again: an icon that keeps its
// identity lets the tray keep its scaled copies, where a new icon on every
// change of desktop would fill Qt's pixmap cache with copies nobody shows.
QIcon cachedBadge(const QString &text, const QColor &fill, int size)
{
    constexpr qsizetype kept = 256;
    static QHash<QString, QIcon> icons;
    const QString key = text + QLatin1Char('\n') + QString::number(fill.rgba(), 16) + QLatin1Char('\n')
        + QString::number(size);
    if (const auto found = icons.constFind(key); found != icons.cend())
        return found.value();
    if (icons.size() >= kept)
        icons.clear();
    return icons.insert(key, QIcon(badge(text, fill, size))).value();
}

QString firstCharacter(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? text.left(end).toUpper() : QString();
}

} // namespace

QString DesktopBadge::text(const Desktop &desktop)
{
    if (desktop.record && !desktop.record->name.trimmed().isEmpty())
        return firstCharacter(desktop.record->name.trimmed());
    if (desktop.userNumber)
        return QString::number(*desktop.userNumber);
    return firstCharacter(desktop.displayName());
}

QIcon DesktopBadge::icon(const Desktop &desktop, int size)
{
    QColor fill = Palette::teal();
    if (const auto rgb = DesktopAppearance::color(desktop))
        fill = QColor::fromRgbF(float(rgb->red), float(rgb->green), float(rgb->blue));
    return cachedBadge(text(desktop), fill, size);
}

QIcon DesktopBadge::applicationIcon(bool unsupported, int size)
{
    return cachedBadge(unsupported ? QStringLiteral("!") : QStringLiteral("V"),
                       unsupported ? Palette::amber() : Palette::teal(), size);
}

} // namespace vorlune::app
