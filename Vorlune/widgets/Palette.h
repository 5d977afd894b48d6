#pragma once

#include "core/common/HexColor.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

class QWidget;

namespace vorlune::app {

// A colour as Qt draws it: opaque, its alpha set aside, as every colour text is.
QColor toQColor(const RgbColor &rgb);
// A colour text ("#4FB6A5", see RgbColor::fromHex) as an opaque sRGB colour.
std::optional<QColor> colorFromHex(QStringView text);
// "#" and six upper-case digits; "#000000" for a colour with no sRGB form.
QString hexString(const QColor &color);

// The colour a widget draws its text in.
void setTextColor(QWidget &widget, const QColor &color);
// The widget's own text colour, faded, for secondary text.
void fadeText(QWidget &widget);

// The application's own colours, each built once on first use from its colour
// text, with a standard colour standing in should a text not parse.
namespace Palette {
const QColor &amber();
const QColor &teal();
const QColor &coral();
// What is there or done: a capability available, a finished step.
const QColor &green();
// The same colour as amber().
const QColor &accent();
// For views drawn by hand (desktop-overview labels, the card over a thumbnail).
const QColor &inkNS();
const QColor &tealNS();
// The dark ground the Board's tiles are drawn on.
const QColor &boardBackdrop();

// The colour texts a user picks a desktop's colour from: ten on the Board's
// desktop editor, eight on the welcome window's naming step. A colour a name
// gives a desktop comes from DesktopAppearance::palette() instead.
const QStringList &boardSwatches();
const QStringList &welcomeSwatches();
// What a screen reader calls one of those swatches ("Blue"); the colour text itself
// for any other colour.
QString swatchName(const QString &hex);
} // namespace Palette

} // namespace vorlune::app
