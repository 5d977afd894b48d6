#include "Vorlune/widgets/DesktopGlyph.h"

#include "Vorlune/widgets/DesktopBadge.h"
#include "core/catalog/DesktopAppearance.h"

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
    if (desktop == m_desktop)
        return;
    m_desktop = desktop;
    update();
}

QSize DesktopGlyph::sizeHint() const
{
    return QSize(int(std::ceil(m_size + 6)), int(std::ceil(m_size * 1.2)));
}

bool DesktopGlyph::hasColor(const Desktop &desktop)
{
    return DesktopAppearance::color(desktop).has_value();
}

QColor DesktopGlyph::color(const Desktop &desktop)
{
    if (const auto rgb = DesktopAppearance::color(desktop))
        return QColor::fromRgbF(float(rgb->red), float(rgb->green), float(rgb->blue));
    QColor secondary(0xEB, 0xEB, 0xF5);
    secondary.setAlphaF(0.6f * 0.55f);
    return secondary;
}

QString DesktopGlyph::text(const Desktop &desktop)
{
    return DesktopBadge::text(desktop);
}

void DesktopGlyph::paint(QPainter &painter, const QRectF &area, const Desktop &desktop, double size)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = color(desktop);
    const QRectF disc(area.center().x() - size / 2, area.center().y() - size / 2, size, size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(disc, size * 0.28, size * 0.28);
    const QString label = text(desktop);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(std::max(1, int(size * (label.size() > 1 ? 0.5 : 0.62))));
    painter.setFont(font);
    const bool light = fill.alphaF() > 0.5f && fill.lightnessF() > 0.7f;
    painter.setPen(light ? QColor(0x0E, 0x11, 0x16) : QColor(Qt::white));
    painter.drawText(disc, Qt::AlignCenter, label);
    painter.restore();
}

void DesktopGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_desktop, m_size);
}

} // namespace vorlune::app
