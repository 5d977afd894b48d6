/*
 * Turns the theme's colours into what widgets accept, a palette or style sheet text, and scales
 * fonts. The functions keep no state: colours and palettes are returned as new values, and only
 * scaleText() changes a widget.
 */
#include "Vorlune/widgets/Theme.h"

#include "Vorlune/widgets/Palette.h"

#include <QWidget>

namespace vorlune::app::Theme {

// Scales the widget's current font, so repeated calls compound: 1.2 applied twice to 10 points
// gives 14.4.
void scaleText(QWidget &widget, double scale, std::optional<QFont::Weight> weight)
{
    QFont font = widget.font();
    font.setPointSizeF(font.pointSizeF() * scale);
    if (weight)
        font.setWeight(*weight);
    widget.setFont(font);
}

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

QString css(const QColor &colour)
{
    // Converted first, so that a colour held in another model, such as HSV, is written by its RGB
    // channels.
    const QColor rgb = colour.toRgb();
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(rgb.red()).arg(rgb.green()).arg(rgb.blue()).arg(rgb.alpha());
}

QPalette boardPalette()
{
    QPalette palette;
    // Inactive gets the same colours as Active, so a menu or prompt does not change its look when
    // it loses the focus; only Disabled differs.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? tertiaryText : primaryText;
        palette.setColor(group, QPalette::Window, boardMenuBackground);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, boardFieldBackground);
        palette.setColor(group, QPalette::AlternateBase, boardMenuBackground);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::PlaceholderText, tertiaryText);
        palette.setColor(group, QPalette::Button, boardControlBackground);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, primaryText);
        palette.setColor(group, QPalette::ToolTipBase, boardMenuBackground);
        palette.setColor(group, QPalette::ToolTipText, primaryText);
        // A disabled selection drops the accent so that it does not look live.
        palette.setColor(group, QPalette::Highlight, disabled ? boardControlBackground : Palette::accent());
        palette.setColor(group, QPalette::HighlightedText, inkOnColor);
        palette.setColor(group, QPalette::Link, Palette::accent());
        // Light and Midlight are stepped up from the control colour to keep bevels in order: its
        // brightest channel, 70, becomes 91 and about 80.
        palette.setColor(group, QPalette::Light, boardControlBackground.lighter(130));
        palette.setColor(group, QPalette::Midlight, boardControlBackground.lighter(115));
        palette.setColor(group, QPalette::Mid, boardMenuBackground);
        palette.setColor(group, QPalette::Dark, boardFieldBackground);
        palette.setColor(group, QPalette::Shadow, shadow);
    }
    return palette;
}

} // namespace vorlune::app::Theme
