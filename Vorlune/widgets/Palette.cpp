/*
 * Converts between colour texts and QColor, recolours widget text, and holds the application's
 * fixed colours and swatch lists. The hues and the first ten swatches go through the same
 * text-to-colour or text-to-list helpers, and the results sit in function-local statics, built on
 * the first call and then shared by const reference. The swatch tables feed both the lists of
 * texts offered and the names swatchName() looks up, so a text and its name are edited in one
 * place.
 */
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
    // A colour may be held in another form such as HSV; it is converted before its red, green and
    // blue are read.
    const QColor rgb = color.toRgb();
    if (!rgb.isValid())
        return QStringLiteral("#000000");
    return RgbColor{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()}.hexString();
}

void setTextColor(QWidget &widget, const QColor &color)
{
    // Works on a copy of the palette, so the other roles keep their colours. A widget that draws
    // its text in another role, such as QPalette::Text, does not change.
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    widget.setPalette(palette);
}

void fadeText(QWidget &widget)
{
    QColor ink = widget.palette().color(QPalette::WindowText);
    // The alpha is set, not multiplied, so fading twice still gives 0.62.
    ink.setAlphaF(0.62);
    setTextColor(widget, ink);
}

namespace {
QColor paletteColor(const char *text, Qt::GlobalColor fallback)
{
    return colorFromHex(QString::fromLatin1(text)).value_or(QColor(fallback));
}

// The order must match the array in hue(), which is indexed by the enumerator's value: teal is 2
// and picks the third entry, "#4FB6A5".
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
    // Alpha 224 of 255 is about 88% opaque, so what lies behind shows through a little.
    static const QColor colour(18, 20, 26, 224);
    return colour;
}

namespace {

struct Swatch {
    const char *hex;
    const char *name;
};

constexpr Swatch boardColours[] = {
    {"#E0574B", "Red"},   {"#F2A33C", "Orange"},    {"#E7C64A", "Yellow"}, {"#3FA34D", "Green"},
    {"#4FB6A5", "Teal"},  {"#5AA0E0", "Sky blue"},  {"#6C8CD5", "Blue"},   {"#B86EDB", "Purple"},
    {"#C2185B", "Raspberry"}, {"#8A94A6", "Grey"},
};

constexpr Swatch welcomeColours[] = {
    {"#3B82F6", "Blue"},   {"#10B981", "Green"}, {"#F59E0B", "Amber"}, {"#EF4444", "Red"},
    {"#8B5CF6", "Violet"}, {"#EC4899", "Pink"},  {"#14B8A6", "Teal"},  {"#6B7280", "Grey"},
};

template <std::size_t count>
QStringList hexTexts(const Swatch (&swatches)[count])
{
    QStringList texts;
    for (const Swatch &swatch : swatches)
        texts << QString::fromLatin1(swatch.hex);
    return texts;
}

} // namespace

const QStringList &boardSwatches()
{
    static const QStringList colours = hexTexts(boardColours);
    return colours;
}

const QStringList &welcomeSwatches()
{
    static const QStringList colours = hexTexts(welcomeColours);
    return colours;
}

QString swatchName(const QString &hex)
{
    // Takes either table by reference, keeping its array length for the loop. Letter case is
    // ignored: "#4fb6a5" finds "Teal".
    const auto named = [&hex](const auto &swatches) -> std::optional<QString> {
        for (const Swatch &swatch : swatches) {
            if (hex.compare(QLatin1String(swatch.hex), Qt::CaseInsensitive) == 0)
                return QString::fromLatin1(swatch.name);
        }
        return std::nullopt;
    };
    // The Board's name wins if both tables hold the colour; with no match in either, `hex` comes
    // back as it was given.
    return named(boardColours).value_or(named(welcomeColours).value_or(hex));
}

} // namespace Palette

} // namespace vorlune::app
