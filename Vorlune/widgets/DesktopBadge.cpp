#include "Vorlune/widgets/DesktopBadge.h"

#include "Vorlune/widgets/DesktopIcon.h"
#include "Vorlune/widgets/LetterBadge.h"
#include "Vorlune/widgets/Palette.h"
#include "Vorlune/widgets/Theme.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <functional>

namespace vorlune::app {

namespace {

QPixmap badge(const QString &text, const QColor &fill, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    LetterBadge badge{fill, fill.lightnessF() > 0.7 ? Theme::inkOnLight : Theme::inkOnColor};
    badge.inset = 0.06;
    badge.paint(painter, QRectF(0, 0, size, size), text);
    return pixmap;
}

// Each badge is drawn once and then handed out again: an icon that keeps its
// identity lets the tray keep its scaled copies, where a new icon on every
// change of desktop would fill Qt's pixmap cache with copies nobody shows.
QIcon cached(const QString &symbol, const QString &text, const QColor &fill, int size,
             const std::function<QPixmap()> &draw)
{
    constexpr qsizetype kept = 256;
    static QHash<QString, QIcon> icons;
    const QString key = symbol + QLatin1Char('\n') + text + QLatin1Char('\n') + QString::number(fill.rgba(), 16)
        + QLatin1Char('\n') + QString::number(size);
    if (const auto found = icons.constFind(key); found != icons.cend())
        return found.value();
    if (icons.size() >= kept)
        icons.clear();
    return icons.insert(key, QIcon(draw())).value();
}

QIcon cachedBadge(const QString &text, const QColor &fill, int size)
{
    return cached(QString(), text, fill, size, [&] { return badge(text, fill, size); });
}

QIcon cachedMark(const Desktop &desktop, int size, DesktopIcon::Symbol which)
{
    const std::optional<QString> symbol = DesktopIcon::symbolOf(desktop, which);
    const QString text = DesktopIcon::fallbackText(desktop);
    const QColor fill = DesktopIcon::fillOf(desktop, Palette::teal());
    // A symbol without artwork is drawn as its text: one cached icon serves both.
    const QString drawn = symbol && DesktopIcon::hasArtwork(*symbol) ? *symbol : QString();
    return cached(drawn, text, fill, size, [&] { return DesktopIcon::pixmap(desktop, size, which, Palette::teal()); });
}

} // namespace

QString DesktopBadge::text(const Desktop &desktop)
{
    return DesktopIcon::fallbackText(desktop);
}

QIcon DesktopBadge::icon(const Desktop &desktop, int size)
{
    return cachedMark(desktop, size, DesktopIcon::Symbol::chosen);
}

QIcon DesktopBadge::menuIcon(const Desktop &desktop, int size)
{
    return cachedMark(desktop, size, DesktopIcon::Symbol::chosenOrAutomatic);
}

QIcon DesktopBadge::applicationIcon(bool unsupported, int size)
{
    return cachedBadge(unsupported ? QStringLiteral("!") : QStringLiteral("V"),
                       unsupported ? Palette::amber() : Palette::teal(), size);
}

} // namespace vorlune::app
