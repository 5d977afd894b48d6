#include "Vorlune/widgets/Palette.h"

#include "core/common/HexColor.h"

#include <QWidget>

namespace vorlune::app {

std::optional<QColor> colorFromHex(QStringView text)
{
    const auto rgb = RgbColor::fromHex(text);
    if (!rgb)
        return std::nullopt;
    return QColor::fromRgbF(float(rgb->red), float(rgb->green), float(rgb->blue), 1.0f);
}

QString hexString(const QColor &color)
{
    if (!color.isValid())
        return QStringLiteral("#000000");
    const QColor rgb = color.toRgb();
    if (!rgb.isValid())
        return QStringLiteral("#000000");
    return RgbColor{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()}.hexString();
}

void setTextColor(QWidget &widget, const QColor &color)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    widget.setPalette(palette);
}

void fadeText(QWidget &widget)
{
    QColor ink = widget.palette().color(QPalette::WindowText);
    ink.setAlphaF(0.62);
    setTextColor(widget, ink);
}

namespace {
QColor paletteColor(const char *text, Qt::GlobalColor fallback)
{
    return colorFromHex(QString::fromLatin1(text)).value_or(QColor(fallback));
}
} // namespace

namespace Palette {

const QColor &amber()
{
    static const QColor colour = paletteColor("#F2A33C", Qt::darkYellow);
    return colour;
}

const QColor &green()
{
    static const QColor colour = paletteColor("#2E9D4F", Qt::darkGreen);
    return colour;
}

const QColor &teal()
{
    static const QColor colour = paletteColor("#4FB6A5", Qt::darkCyan);
    return colour;
}

const QColor &coral()
{
    static const QColor colour = paletteColor("#E0574B", Qt::red);
    return colour;
}

const QColor &accent()
{
    static const QColor colour = amber();
    return colour;
}

const QColor &inkNS()
{
    static const QColor colour = paletteColor("#0E1116", Qt::black);
    return colour;
}

const QColor &tealNS()
{
    static const QColor colour = paletteColor("#4FB6A5", Qt::darkCyan);
    return colour;
}

const QColor &boardBackdrop()
{
    static const QColor colour(18, 20, 26, 224);
    return colour;
}

} // namespace Palette

} // namespace vorlune::app
