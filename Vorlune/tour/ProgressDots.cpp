/*
 * Paints a row of dots for a position and step count fixed at construction. sizeHint() and
 * paintEvent() both rely on one larger dot among equal gaps, so their arithmetic must change
 * together.
 */
#include "Vorlune/tour/ProgressDots.h"

#include "Vorlune/widgets/Palette.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vorlune::app {

ProgressDots::ProgressDots(int current, int total, QWidget *parent)
    : QWidget(parent), m_current(current), m_total(std::max(1, total))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Step %1 of %2").arg(m_current).arg(m_total));
}

QSize ProgressDots::sizeHint() const
{
    // Five steps take 4 * (6 + 5) + 7 = 51 pixels: each smaller dot with a gap, and the larger
    // one, wherever it stands in the row.
    const double width = (m_total - 1) * (dotDiameter + gap) + currentDiameter;
    return QSize(int(std::ceil(width)), int(std::ceil(currentDiameter)));
}

void ProgressDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    double x = 0;
    const double middle = height() / 2.0;
    for (int i = 1; i <= m_total; ++i) {
        const double diameter = i == m_current ? currentDiameter : dotDiameter;
        QColor colour = Palette::teal();
        if (i < m_current) {
            colour.setAlphaF(0.45);
        } else if (i > m_current) {
            colour = palette().color(QPalette::WindowText);
            colour.setAlphaF(0.18);
        }
        painter.setBrush(colour);
        // Centring on the middle line keeps dots of both diameters on one axis.
        painter.drawEllipse(QRectF(x, middle - diameter / 2, diameter, diameter));
        x += diameter + gap;
    }
}

} // namespace vorlune::app

#include "moc_ProgressDots.cpp"
