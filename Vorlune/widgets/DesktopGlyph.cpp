/*
 * Draws a desktop's mark as a disc, both for the widget and for callers that bring their own
 * painter to the static paint(), choosing the symbol, text and colour that DesktopIcon paints
 * with.
 */
#include "Vorlune/widgets/DesktopGlyph.h"

#include "Vorlune/widgets/DesktopBadge.h"
#include "Vorlune/widgets/DesktopIcon.h"
#include "Vorlune/widgets/Theme.h"
#include "core/catalog/DesktopAppearance.h"
#include "core/common/AssignChanged.h"

#include <QPainter>
#include <cmath>

namespace vorlune::app {

DesktopGlyph::DesktopGlyph(const Desktop &desktop, double size, QWidget *parent)
    : QWidget(parent), m_desktop(desktop), m_size(size)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DesktopGlyph::setDesktop(const Desktop &desktop)
{
    if (assignChanged(m_desktop, desktop))
        update();
}

QSize DesktopGlyph::sizeHint() const
{
    // Rounded up so a fraction is not cut off: size 18 gives 24 by 22, from 21.6.
    return QSize(int(std::ceil(m_size + 6)), int(std::ceil(m_size * 1.2)));
}

bool DesktopGlyph::hasColor(const Desktop &desktop)
{
    return DesktopAppearance::color(desktop).has_value();
}

QColor DesktopGlyph::color(const Desktop &desktop)
{
    QColor secondary = Theme::secondaryText;
    // Replaces the alpha with 0.33, on a copy, so the theme's colour stays as it is.
    secondary.setAlphaF(0.6f * 0.55f);
    return DesktopIcon::fillOf(desktop, secondary);
}

QString DesktopGlyph::text(const Desktop &desktop)
{
    return DesktopBadge::text(desktop);
}

void DesktopGlyph::paint(QPainter &painter, const QRectF &area, const Desktop &desktop, double size)
{
    // Centred on the area but not fitted to it: a size larger than the area reaches past its
    // edges.
    const QRectF disc(area.center().x() - size / 2, area.center().y() - size / 2, size, size);
    DesktopIcon::paintMark(painter, disc, DesktopIcon::symbolOf(desktop, DesktopIcon::Symbol::chosenOrAutomatic),
                           text(desktop), color(desktop));
}

void DesktopGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_desktop, m_size);
}

QString numberedLabel(const Desktop &desktop)
{
    // The position comes before userNumber. The test is whether a number is present, so 0 would
    // count as one.
    if (const std::optional<int> number = desktop.position ? desktop.position : desktop.userNumber)
        return Desktop::unnamedLabel(*number);
    return desktop.unnamedLabel();
}

} // namespace vorlune::app

#include "moc_DesktopGlyph.cpp"
