#include "Vorlune/widgets/KeyTip.h"

#include "Vorlune/widgets/Theme.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace vorlune::app {

namespace {

QFont sized(QFont font, double pixels, QFont::Weight weight)
{
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    font.setWeight(weight);
    return font;
}

} // namespace

QFont KeyTip::keyFont(double pixels)
{
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), pixels, QFont::DemiBold);
}

QFont KeyTip::labelFont(const QFont &base, double pixels)
{
    return sized(base, pixels, QFont::Normal);
}

double KeyTip::capWidth(const QFont &keyFont) const
{
    return QFontMetricsF(keyFont).horizontalAdvance(key) + 2 * capPadding;
}

double KeyTip::width(const QFont &keyFont, const QFont &labelFont) const
{
    return capWidth(keyFont) + gap + QFontMetricsF(labelFont).horizontalAdvance(label);
}

void KeyTip::paint(QPainter &painter, QPointF topLeft, double height, const QFont &keyFont,
                   const QFont &labelFont) const
{
    const QRectF cap(topLeft, QSizeF(capWidth(keyFont), height));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::withAlpha(Theme::primaryText, 41));
    painter.drawRoundedRect(cap, cornerRadius, cornerRadius);
    painter.setFont(keyFont);
    painter.setPen(Theme::primaryText);
    painter.drawText(cap, Qt::AlignCenter, key);
    painter.setFont(labelFont);
    painter.setPen(Theme::secondaryText);
    const QRectF text(cap.right() + gap, cap.top(), QFontMetricsF(labelFont).horizontalAdvance(label) + 2, height);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, label);
}

} // namespace vorlune::app
