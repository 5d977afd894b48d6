#include "Vorlune/widgets/Palette.h"

#include <QWidget>
#include <array>
#include <cstddef>

namespace vorlune::app {

QColor toQColor(const RgbColor &rgb)
{
    return QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue), 1.0f);
}

std::optional<QColor> colorFromHex(QStringView text)
{
    const auto rgb = RgbColor::fromHex(text);
    if (!rgb)
        return std::nullopt;
    return toQColor(*rgb);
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

enum class Hue { amber, green, teal, coral, ink };

// The brand hues, built together on first use.
const QColor &hue(Hue which)
{
    static const std::array<QColor, 5> colours{
        paletteColor("#F2A33C", Qt::darkYellow), paletteColor("#2E9D4F", Qt::darkGreen),
        paletteColor("#4FB6A5", Qt::darkCyan),   paletteColor("#E0574B", Qt::red),
        paletteColor("#0E1116", Qt::black),
    };
    return colours[std::size_t(which)];
}
} // namespace

namespace Palette {

const QColor &amber()
{
    return hue(Hue::amber);
}

const QColor &green()
{
    return hue(Hue::green);
}

const QColor &teal()
{
    return hue(Hue::teal);
}

const QColor &coral()
{
    return hue(Hue::coral);
}

const QColor &accent()
{
    return amber();
}

const QColor &inkNS()
{
    return hue(Hue::ink);
}

const QColor &tealNS()
{
    return teal();
}

const QColor &boardBackdrop()
{
    static const QColor colour(18, 20, 26, 224);
    return colour;
}

const QStringList &boardSwatches()
{
    static const QStringList colours{"#E0574B", "#F2A33C", "#E7C64A", "#3FA34D", "#4FB6A5",
                                     "#5AA0E0", "#6C8CD5", "#B86EDB", "#C2185B", "#8A94A6"};
    return colours;
}

const QStringList &welcomeSwatches()
{
    static const QStringList colours{"#3B82F6", "#10B981", "#F59E0B", "#EF4444",
                                     "#8B5CF6", "#EC4899", "#14B8A6", "#6B7280"};
    return colours;
}

} // namespace Palette

} // namespace vorlune::app
