/*
 * Turns a desktop into a small mark: a rounded plate in its colour with a font glyph on it, or
 * text when no glyph can be drawn. Some functions read the desktop (symbol, fallback text, fill)
 * and others draw from plain values; pixmap() joins the two. The glyphs come from one icon font,
 * whose family is looked up once and kept in a function-local static. paintSymbol() answers
 * whether it dealt with the glyph, and its callers choose their fallback from that.
 */
#include "Vorlune/widgets/DesktopIcon.h"
#include "Vorlune/widgets/LetterBadge.h"

#include "Vorlune/widgets/Palette.h"
#include "Vorlune/widgets/Theme.h"

#include "core/catalog/DesktopAppearance.h"
#include "core/catalog/SymbolArtwork.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QTextBoundaryFinder>

namespace vorlune::app {

namespace DesktopIcon {

namespace {

const QString fontPath =
    QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");

// The family of the loaded font; empty when it could not be loaded.
const QString &fontFamily()
{
    // A failed load is kept too, as an empty family, so a font installed later is not noticed
    // until the next start. QFontDatabase needs the application object, so the first call must
    // come after it exists.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(fontPath);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.front();
    }();
    return family;
}

QString firstCharacter(const QString &text)
{
    // Cutting at a grapheme boundary keeps a letter with its combining accent, or an emoji of
    // several code points, in one piece. Empty text has no next boundary (-1) and gives an empty
    // string.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? text.left(end).toUpper() : QString();
}

} // namespace

bool loadFont()
{
    return !fontFamily().isEmpty();
}

bool hasArtwork(QStringView symbol)
{
    return loadFont() && SymbolArtwork::glyphFor(symbol) != nullptr;
}

bool paintSymbol(QPainter &painter, const QRectF &box, QStringView symbol, const QColor &ink)
{
    const SymbolArtwork::Glyph *glyph = SymbolArtwork::glyphFor(symbol);
    if (!glyph || !loadFont())
        return false;
    const double side = std::min(box.width(), box.height());
    // A box without area counts as drawn, so callers do not put a fallback into it.
    if (side <= 0)
        return true;
    QFont font(fontFamily());
    // Material glyphs fill their em square, so the pixel size is the drawn size.
    font.setPixelSize(std::max(1, int(side)));
    font.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(font);
    const QString text(QChar(glyph->codePoint));
    const double width = metrics.horizontalAdvance(text);
    // The em square sits on the baseline: centre it, not the font's line box.
    const QPointF baseline(box.center().x() - width / 2, box.center().y() + font.pixelSize() / 2.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(baseline, text);
    painter.restore();
    return true;
}

void paintPencil(QPainter &painter, const QRectF &box, const QColor &ink)
{
    if (paintSymbol(painter, box, u"pencil", ink))
        return;
    // A pencil lying from its tip, bottom left, to its end, top right.
    const QPointF c = box.center();
    // The outline is laid out in fourteenths of the box: in a box of 28 one unit is 2, so the tip
    // lies 10 left of the centre and 10 below it. The stroke width does not scale with the box.
    const double s = std::min(box.width(), box.height()) / 14.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QPointF outline[] = {c + QPointF(-5, 5) * s, c + QPointF(-4, 1.5) * s, c + QPointF(2.5, -5) * s,
                               c + QPointF(5, -2.5) * s, c + QPointF(-1.5, 4) * s};
    painter.drawPolygon(outline, 5);
    painter.drawLine(c + QPointF(1, -3.5) * s, c + QPointF(3.5, -1) * s);
    painter.restore();
}

QIcon symbolIcon(QStringView symbol, const QColor &ink, int size)
{
    if (!hasArtwork(symbol))
        return QIcon();
    QPixmap image(size, size);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintSymbol(painter, QRectF(0, 0, size, size), symbol, ink);
    painter.end();
    return QIcon(image);
}

QColor inkOn(const QColor &fill)
{
    // A fill that is half transparent or more never counts as light, however pale its colour,
    // because what lies behind it shows through.
    const bool light = fill.alphaF() > 0.5f && fill.lightnessF() > 0.7f;
    return light ? Theme::inkOnLight : Theme::inkOnColor;
}

void paintMark(QPainter &painter, const QRectF &square, const std::optional<QString> &symbol,
               const QString &fallback, const QColor &fill)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    LetterBadge badge{fill, inkOn(fill)};
    badge.cornerRadius = 0.26;
    badge.lettersSize = 0.48;
    badge.paintPlate(painter, square);
    const double side = std::min(square.width(), square.height());
    // In a square of 100 the glyph gets the middle 68, leaving 16 of plate on each side.
    const QRectF inner(square.center().x() - side * 0.34, square.center().y() - side * 0.34, side * 0.68,
                       side * 0.68);
    if (!symbol || !paintSymbol(painter, inner, *symbol, badge.ink))
        badge.paintText(painter, square, fallback);
    painter.restore();
}

std::optional<QString> symbolOf(const Desktop &desktop, Symbol which)
{
    if (desktop.record && desktop.record->icon)
        return *desktop.record->icon;
    if (which == Symbol::chosen)
        return std::nullopt;
    return DesktopAppearance::symbolName(desktop);
}

QString fallbackText(const Desktop &desktop)
{
    // The name used for the look comes before the number: "mail" with number 2 gives "M", not "2".
    // A name of spaces alone counts as no name.
    if (const auto name = DesktopAppearance::appearanceName(desktop); name && !name->trimmed().isEmpty())
        return firstCharacter(name->trimmed());
    if (desktop.userNumber)
        return QString::number(*desktop.userNumber);
    return firstCharacter(desktop.displayName());
}

QColor fillOf(const Desktop &desktop, const QColor &none)
{
    if (const auto rgb = DesktopAppearance::color(desktop))
        return toQColor(*rgb);
    return none;
}

std::optional<QColor> chosenFillOf(const Desktop &desktop)
{
    if (!desktop.record || !desktop.record->color)
        return std::nullopt;
    return colorFromHex(*desktop.record->color);
}

QPixmap pixmap(const Desktop &desktop, int size, Symbol which, const QColor &none)
{
    QPixmap image(size, size);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The margin scales with the image: at size 100 it is 6, so the plate is 88 across.
    const double inset = size * 0.06;
    paintMark(painter, QRectF(inset, inset, size - 2 * inset, size - 2 * inset), symbolOf(desktop, which),
              fallbackText(desktop), fillOf(desktop, none));
    return image;
}

} // namespace DesktopIcon

} // namespace vorlune::app
