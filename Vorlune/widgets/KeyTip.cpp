#include "Vorlune/widgets/KeyTip.h"

#include "Vorlune/widgets/Theme.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QList>
#include <QPainter>
#include <utility>
#include <cmath>

namespace vorlune::app {

namespace {

QFont sized(QFont font, double pixels, QFont::Weight weight)
{
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    font.setWeight(weight);
    return font;
}

// A key symbol (an arrow, the erase sign) is squeezed into one letter's width by a
// monospaced face: it is drawn from the proportional face instead, where it has its
// full size.
bool isSymbol(QChar c)
{
    return c.unicode() >= 0x2000 && (c.category() == QChar::Symbol_Other || c.category() == QChar::Symbol_Math);
}

// The key's text in runs of letters and of symbols, each with the face it is drawn in.
QList<std::pair<QString, QFont>> runs(const QString &key, const QFont &keyFont)
{
    QFont symbolFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    symbolFont.setPixelSize(keyFont.pixelSize());
    symbolFont.setWeight(keyFont.weight());
    QList<std::pair<QString, QFont>> found;
    for (const QChar c : key) {
        const bool symbol = isSymbol(c);
        if (found.isEmpty() || isSymbol(found.back().first.back()) != symbol)
            found.append({QString(), symbol ? symbolFont : keyFont});
        found.back().first.append(c);
    }
    return found;
}

double keyWidth(const QString &key, const QFont &keyFont)
{
    double width = 0;
    for (const auto &[text, font] : runs(key, keyFont))
        width += QFontMetricsF(font).horizontalAdvance(text);
    return width;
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
    return keyWidth(key, keyFont) + 2 * capPadding;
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
    // Centred in the cap, every run on the monospaced face's baseline.
    painter.setPen(Theme::primaryText);
    const QFontMetricsF metrics(keyFont);
    QPointF pen(cap.center().x() - keyWidth(key, keyFont) / 2,
                cap.center().y() + (metrics.ascent() - metrics.descent()) / 2);
    for (const auto &[text, font] : runs(key, keyFont)) {
        painter.setFont(font);
        painter.drawText(pen, text);
        pen.rx() += QFontMetricsF(font).horizontalAdvance(text);
    }
    painter.setFont(labelFont);
    painter.setPen(Theme::secondaryText);
    const QRectF text(cap.right() + gap, cap.top(), QFontMetricsF(labelFont).horizontalAdvance(label) + 2, height);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, label);
}

} // namespace vorlune::app
