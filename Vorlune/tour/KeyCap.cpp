/*
 * Draws a key's name in a rounded box sized to its text. The constructor sets the font, sizeHint()
 * measures the label in that font plus padding, and paintEvent() centres the label in the
 * resulting box, so a change to what is painted must be matched in sizeHint().
 */
#include "Vorlune/tour/KeyCap.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace vorlune::app {

namespace {

QFont capFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(9);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

KeyCap::KeyCap(QString label, QWidget *parent) : QWidget(parent), m_label(std::move(label))
{
    setFont(capFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_label);
}

QSize KeyCap::sizeHint() const
{
    // Rounded up so that a fractional width is not clipped: an advance of 20.3 plus 12 of padding
    // gives 33.
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_label) + 2 * horizontalPadding)),
                 int(std::ceil(metrics.height() + 2 * verticalPadding)));
}

void KeyCap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-pixel outline, centred on the box's edge, inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor ink = palette().color(QPalette::WindowText);
    QColor fill = ink;
    fill.setAlphaF(0.08);
    QColor stroke = ink;
    stroke.setAlphaF(0.28);
    painter.setBrush(fill);
    painter.setPen(QPen(stroke, 1));
    painter.drawRoundedRect(box, cornerRadius, cornerRadius);
    painter.setPen(ink);
    painter.drawText(rect(), Qt::AlignCenter, m_label);
}

} // namespace vorlune::app

#include "moc_KeyCap.cpp"
