#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <optional>

class QWidget;

// The application's look in one place: each colour and size named once by the
// role it plays. Brand hues (amber, teal, coral) and the swatches a user picks
// from are in Palette; a desktop's chosen colour is data and stays with it.
namespace vorlune::app::Theme {

// Text and marks on the dark surfaces the application paints itself (the Board,
// its popovers, the drop header).
inline constexpr QColor primaryText{245, 245, 247};
inline constexpr QColor secondaryText{235, 235, 245, 153};
inline constexpr QColor tertiaryText{235, 235, 245, 77};

// Text on the overlays that float over other windows (name card, strip, note tab).
inline constexpr QColor overlayText{255, 255, 255};
inline constexpr QColor overlaySecondaryText{142, 142, 147};
inline constexpr QColor voicePanelText{240, 240, 242};

// Ink drawn on a coloured fill: white on dark and mid fills, near-black on light ones.
inline constexpr QColor inkOnColor{255, 255, 255};
inline constexpr QColor inkOnLight{0x0E, 0x11, 0x16};
inline constexpr QColor inkOnVoiceIcon{20, 20, 24};

// Outcomes: an action done, an action refused, something that needs the user.
inline constexpr QColor success{52, 199, 89};
inline constexpr QColor failure{255, 69, 58};
inline constexpr QColor warning{255, 149, 0};

// Surfaces.
inline constexpr QColor popoverBackground{38, 40, 48, 250};
// The thin border of popovers and chips.
inline constexpr QColor hairline{245, 245, 247, 30};
inline constexpr QColor linkCardBackground{40, 42, 50, 235};
inline constexpr QColor nameCardBackground{30, 30, 34, 214};
inline constexpr QColor stripBackground{30, 30, 34, 230};
inline constexpr QColor toastBackground{30, 30, 34, 225};
inline constexpr QColor noteTabBackground{28, 28, 30, 215};
inline constexpr QColor voicePanelBackground{28, 30, 34, 235};
inline constexpr QColor fullSizeNameBackground{30, 30, 34};
inline constexpr QColor fullSizePictureBackground{18, 20, 26};
// Shadows, scrims and the discs under tile buttons: this at some opacity.
inline constexpr QColor shadow{0, 0, 0};
// A desktop with no colour of its own in the settings list.
inline constexpr QColor uncoloredDesktop{0, 0, 0, 40};
// A swatch whose colour text does not parse.
inline constexpr QColor unreadableSwatch{160, 160, 164};

// Opaque surfaces of the Board's own menus, popovers and prompts.
inline constexpr QColor boardControlBackground{58, 60, 70};
inline constexpr QColor boardFieldBackground{28, 30, 36};
inline constexpr QColor boardMenuBackground{38, 40, 48};

// The palette of everything the Board opens (menus, popovers, prompts): light
// text on the dark surfaces, so no control of the Board shows the light default.
QPalette boardPalette();

// `colour` with its alpha channel set to `alpha` (0 to 255).
QColor withAlpha(QColor colour, int alpha);
// A colour as a style sheet writes it: "rgba(235,235,245,153)".
QString css(const QColor &colour);

// Corner radii.
inline constexpr double smallRadius = 6;
inline constexpr double keyCapRadius = 8;
inline constexpr double plateRadius = 10;
inline constexpr double popoverRadius = 12;
inline constexpr double tileRadius = 14;
inline constexpr double panelRadius = 16;

// Padding inside a popover, and around a page of the welcome window.
inline constexpr int popoverPadding = 16;
inline constexpr int pagePadding = 24;

// Font sizes, in pixels.
inline constexpr int captionPixelSize = 11;
inline constexpr int smallPixelSize = 12;
inline constexpr int bodyPixelSize = 13;
inline constexpr int titlePixelSize = 15;
inline constexpr int headlinePixelSize = 16;
inline constexpr int largePixelSize = 20;

// Draws the widget's text `scale` times the size of its font, in `weight` where given.
void scaleText(QWidget &widget, double scale, std::optional<QFont::Weight> weight = std::nullopt);

} // namespace vorlune::app::Theme
