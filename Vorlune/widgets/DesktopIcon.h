#pragma once

#include "core/catalog/Desktop.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <optional>

class QPainter;

namespace vorlune::app {

// The one drawing of a desktop's icon: its symbol's artwork on its colour, or,
// for a symbol without artwork, its number or initial. Every place that shows a
// desktop's icon draws it through here.
namespace DesktopIcon {

// Which symbol a place shows: the chosen one only (the tray icon, where a desktop
// without one keeps its number), or the chosen one else the one its name gives.
enum class Symbol { chosen, chosenOrAutomatic };

// Loads the symbol font once per process; later calls answer from the first.
// False when the font is not installed, and every symbol then falls back.
bool loadFont();
// Whether `symbol` can be drawn as artwork now.
bool hasArtwork(QStringView symbol);

// The symbol's glyph centred in `box` in `ink`, sized to the box's smaller side.
// Draws nothing and answers false for a symbol without artwork.
bool paintSymbol(QPainter &painter, const QRectF &box, QStringView symbol, const QColor &ink);
// The mark that says a name can be changed: the icon font's pencil in `ink`,
// centred in `box`; drawn in lines where the font is missing.
void paintPencil(QPainter &painter, const QRectF &box, const QColor &ink);
// The symbol alone in `ink`, `size` pixels square; a null icon without artwork.
QIcon symbolIcon(QStringView symbol, const QColor &ink, int size = 16);
// A rounded square of `fill` with the symbol on it, else `fallback` in bold.
void paintMark(QPainter &painter, const QRectF &square, const std::optional<QString> &symbol,
               const QString &fallback, const QColor &fill);
// The ink that reads on `fill`: white, or near black on a light colour.
QColor inkOn(const QColor &fill);

// The symbol `which` picks for the desktop; none when it picks nothing.
std::optional<QString> symbolOf(const Desktop &desktop, Symbol which);
// The desktop's number, or the first letter of its name.
QString fallbackText(const Desktop &desktop);
// The chosen colour, else the one its name gives, else `none`: the one reading of
// a desktop's colour for drawing, each place choosing what stands in for none.
QColor fillOf(const Desktop &desktop, const QColor &none);
// The chosen colour alone, for places that show no derived one (the tray, the
// drag strip); none without a choice or when the choice does not parse.
std::optional<QColor> chosenFillOf(const Desktop &desktop);

// The desktop's mark as a `size` × `size` image, on a transparent ground.
QPixmap pixmap(const Desktop &desktop, int size, Symbol which, const QColor &none);

} // namespace DesktopIcon

} // namespace vorlune::app
