/*
 * Paints a badge as a rounded plate with text centred on it, both sized from the shorter side of
 * the given square. The plate leaves its pen and brush set on the painter, which paint() undoes by
 * saving and restoring around both steps.
 */
#include "Vorlune/widgets/LetterBadge.h"

#include <QPainter>
#include <algorithm>

namespace vorlune::app {

void LetterBadge::paintPlate(QPainter &painter, const QRectF &square) const
{
    const double side = std::min(square.width(), square.height());
    const double margin = side * inset;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(square.adjusted(margin, margin, -margin, -margin), side * cornerRadius,
                            side * cornerRadius);
}

void LetterBadge::paint(QPainter &painter, const QRectF &square, const QString &text) const
{
    painter.save();
    paintPlate(painter, square);
    paintText(painter, square, text);
    painter.restore();
}

void LetterBadge::paintText(QPainter &painter, const QRectF &square, const QString &text) const
{
    painter.save();
    const double side = std::min(square.width(), square.height());
    QFont font = painter.font();
    font.setWeight(weight);
    // Two or more characters use lettersSize instead of letterSize. The minimum of 1 is there
    // because Qt rejects a pixel size of zero.
    font.setPixelSize(std::max(1, int(side * (text.size() > 1 ? lettersSize : letterSize))));
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(square, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace vorlune::app
