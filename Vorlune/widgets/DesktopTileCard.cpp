/*
 * Draws one desktop as a tile (picture, name row, caption, application icons) and turns mouse
 * input into callbacks set by its owner. Data enters through setLook(), which drops the cached
 * image when something drawn into it changed. paintEvent() renders the look into m_drawn when
 * needed, then lays the jump number and link badge over it. The rect methods serve painting, hit
 * tests and tooltips alike, so a change to one moves all three. A left press outside the buttons
 * is remembered and becomes a click on release or, past dragDistance, a drag.
 */
#include "Vorlune/widgets/DesktopTileCard.h"

#include "Vorlune/widgets/AccessibleInterface.h"
#include "Vorlune/widgets/Caret.h"
#include "Vorlune/widgets/DesktopGlyph.h"
#include "Vorlune/widgets/DesktopIcon.h"
#include "Vorlune/widgets/EditedLinePainter.h"
#include "Vorlune/widgets/LetterBadge.h"
#include "Vorlune/widgets/Palette.h"
#include "Vorlune/widgets/Theme.h"

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <cmath>

namespace vorlune::app {

namespace {

constexpr double tilePadding = 8;
constexpr double cardSpacing = 8;
constexpr double rowSpacing = 4;
constexpr double captionHeight = 14;
constexpr double buttonSize = 26;
constexpr double buttonInset = 6;
constexpr double pictureRadius = 12;

const QColor &primary()
{
    static const QColor colour = Theme::primaryText;
    return colour;
}

// Stores a new value of one of the card's drawing inputs and repaints, only when it changed.
void repaintOnChange(QWidget &card, double &field, double value)
{
    if (value == field)
        return;
    field = value;
    card.update();
}

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

QColor secondaryLabel()
{
    return Theme::secondaryText;
}

double nameRowHeight(double nameSize)
{
    // Size 13 gives 18.2, rounded up to 19. cellSize() and nameRowRect() both use this, so the
    // height set aside and the row drawn agree.
    return std::ceil(nameSize * 1.4);
}

double namesLineHeight(double nameSize)
{
    // The factor 0.72 is the one paintApps() sets the names in, so the two must change together.
    // Name size 13 gives 13.1, rounded up to 14.
    return std::ceil(nameSize * 0.72 * 1.4);
}

constexpr double pictureIconSize = 34;
constexpr double pictureIconSpacing = 8;
constexpr int pictureIcons = 3;
constexpr int rowIcons = 5;
constexpr double rowIconSpacing = 6;

// An application's icon, or its initial on a rounded square when it has none.
void drawAppIcon(QPainter &painter, const QRectF &rect, const AppBadge &app)
{
    if (!app.icon.isNull()) {
        painter.drawImage(rect, app.icon);
        return;
    }
    LetterBadge badge{Theme::withAlpha(Theme::primaryText, 46), Theme::withAlpha(Theme::primaryText, 220)};
    badge.letterSize = 0.5;
    badge.weight = QFont::DemiBold;
    badge.paint(painter, rect, app.name.left(1).toUpper());
}

QPainterPath rounded(const QRectF &rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void drawRing(QPainter &painter, const QRectF &rect, const QColor &colour, double width)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, width));
    // A pen is centred on its path, so the path moves in by half the width and the corner radius
    // shrinks with it. A ring 3 wide runs 1.5 inside the edge with radius 10.5, and its outer side
    // follows the picture's edge.
    const double half = width / 2;
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), pictureRadius - half, pictureRadius - half);
}

void drawButtonDisc(QPainter &painter, const QRectF &rect)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Theme::shadow, 0.55));
    painter.drawEllipse(rect);
}

// Two arrows pointing out of the corners: the full-size mark.
void drawFullSizeMark(QPainter &painter, const QRectF &rect)
{
    const QPointF c = rect.center();
    const double r = 5;
    painter.setPen(QPen(Theme::inkOnColor, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
    painter.drawPolyline(QPolygonF({c + QPointF(r - 4, -r), c + QPointF(r, -r), c + QPointF(r, -r + 4)}));
    painter.drawPolyline(QPolygonF({c + QPointF(-r, r - 4), c + QPointF(-r, r), c + QPointF(-r + 4, r)}));
}

void drawTrashMark(QPainter &painter, const QRectF &rect)
{
    const QPointF c = rect.center();
    painter.setPen(QPen(Theme::inkOnColor, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(c + QPointF(-5.5, -3.5), c + QPointF(5.5, -3.5));
    painter.drawLine(c + QPointF(-1.5, -5.5), c + QPointF(1.5, -5.5));
    painter.drawRoundedRect(QRectF(c + QPointF(-4, -2), QSizeF(8, 8)), 1.5, 1.5);
}

void drawLinkMark(QPainter &painter, const QPointF &centre, const QColor &colour)
{
    painter.setPen(QPen(colour, 1.6));
    painter.setBrush(Qt::NoBrush);
    // Two capsules 8 wide that overlap by 2, so the mark is 14 wide. In the name row its centre
    // lies 12 into the 20 kept for it, so it spans 5 to 19.
    painter.drawRoundedRect(QRectF(centre + QPointF(-7, -3), QSizeF(8, 6)), 3, 3);
    painter.drawRoundedRect(QRectF(centre + QPointF(-1, -3), QSizeF(8, 6)), 3, 3);
}

// A tile that switches when clicked reads as an item of the list of desktops, whose
// action does what the click does; a tile that only shows a look (the lifted copy of
// a dragged tile, the preview in Settings) stays a plain picture.
class TileAccessible : public QAccessibleWidget {
public:
    explicit TileAccessible(DesktopTileCard *tile) : QAccessibleWidget(tile) {}

    QAccessible::Role role() const override { return switches() ? QAccessible::ListItem : QAccessible::Client; }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (switches())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &name) override
    {
        if (name != pressAction() || !switches()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // Once the reader has its answer: the switch closes the Board.
        QTimer::singleShot(0, tile(), [card = tile()] {
            // The tile is the timer's context object, so the call is dropped if the tile is
            // destroyed first. onClick is tested again because it may have been cleared while the
            // call waited.
            if (card->onClick)
                card->onClick();
        });
    }

private:
    DesktopTileCard *tile() const { return static_cast<DesktopTileCard *>(widget()); }
    bool switches() const { return bool(tile()->onClick); }
};

} // namespace

DesktopTileCard::DesktopTileCard(QWidget *parent)
    : QWidget(parent), m_caret(new Caret(true, this)), m_pictureItem(new QLabel(this))
{
    useAccessibleInterface<DesktopTileCard, TileAccessible>();
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    m_caret->hide();
    // Only there to tell a screen reader what the picture shows; it draws nothing.
    m_pictureItem->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSizeF DesktopTileCard::cellSize(double tileWidth, double nameSize, double appIconSize, bool captions, bool appNames)
{
    // Adds up the rows in the order paintLook() stacks them, so a change of layout there must be
    // made here too. Only the picture scales with the tile's width; 196 is scale 1. Width 196,
    // name size 13 and icons of 16, without captions or names, give 8 + 110 + 8 + 19 + 4 + 16 + 8
    // = 173; captions add 18. The icon row is counted whether or not a desktop has applications,
    // so tiles with the same settings get the same height.
    const double s = tileWidth / 196.0;
    double height = tilePadding + 110 * s + cardSpacing + nameRowHeight(nameSize);
    if (captions)
        height += rowSpacing + captionHeight;
    height += rowSpacing + appIconSize;
    if (appNames)
        height += rowSpacing + namesLineHeight(nameSize);
    height += tilePadding;
    return QSizeF(tileWidth, std::ceil(height));
}

QString DesktopTileCard::appNamesText(const QList<AppBadge> &apps)
{
    QStringList names;
    for (const AppBadge &app : apps.mid(0, 3))
        names.append(app.name);
    // Five applications A to E read "A, B, C +2".
    QString text = names.join(QStringLiteral(", "));
    if (apps.size() > 3)
        text += QStringLiteral(" +") + QString::number(apps.size() - 3);
    return text;
}

QString DesktopTileCard::pictureDescription() const
{
    // The cases follow paintPicture() in the same order (thumbnail, application icons, the
    // desktop's mark), so that the spoken text matches what is drawn.
    const QString name = m_look.desktop.displayName();
    const auto &preview = m_look.preview;
    if (preview && !preview->thumbnail.isNull())
        return QStringLiteral("Windows of ") + name;
    if (preview && !preview->apps.isEmpty())
        return QStringLiteral("Apps on ") + name + QStringLiteral(": ") + appNamesText(preview->apps);
    return QStringLiteral("Icon of ") + name;
}

void DesktopTileCard::setLook(const TileLook &look)
{
    if (look == m_look)
        return;
    // The faint of a dragged tile's place and the jump number, which shifts as the
    // query narrows the tiles, are drawn over the look, not into it.
    TileLook drawn = look;
    drawn.faint = m_look.faint;
    drawn.number = m_look.number;
    if (drawn != m_look)
        m_drawn = QPixmap();
    // Read before m_look is replaced, since the comparison below needs the old answer.
    const bool hadBadge = showsBadge();
    m_look = look;
    // Relies on showsBadge() being true only when incomingName is set. The name is kept after the
    // badge goes, so paintEvent() can still draw it if setBadgeOpacity() then raises the opacity
    // for a fade.
    if (showsBadge())
        m_badgeName = *look.incomingName;
    // Appearing or going sets the opacity to its end value at once. A fade must therefore be set
    // after setLook(); a later look with the same badge state leaves it alone.
    if (showsBadge() != hadBadge)
        m_badgeOpacity = showsBadge() ? 1 : 0;
    // What a screen reader says for the tile.
    setAccessibleName(look.desktop.displayName());
    // The tip depends on the part pointed at, so event() picks it and the widget keeps no text of
    // its own.
    setToolTip(QString());
    m_pictureItem->setGeometry(pictureRect().toAlignedRect());
    m_pictureItem->setAccessibleName(pictureDescription());
    placeCaret();
    update();
}

void DesktopTileCard::setFade(double fade)
{
    repaintOnChange(*this, m_fade, fade);
}

void DesktopTileCard::setScale(double scale)
{
    repaintOnChange(*this, m_scale, scale);
}

void DesktopTileCard::setBadgeOpacity(double opacity)
{
    repaintOnChange(*this, m_badgeOpacity, opacity);
}

QRectF DesktopTileCard::pictureRect() const
{
    const double s = lookScale();
    return QRectF((m_look.tileWidth - 176 * s) / 2, tilePadding, 176 * s, 110 * s);
}

QRectF DesktopTileCard::fullSizeButtonRect() const
{
    const QRectF picture = pictureRect();
    return QRectF(picture.right() - buttonInset - buttonSize, picture.top() + buttonInset, buttonSize, buttonSize);
}

QRectF DesktopTileCard::deleteButtonRect() const
{
    const QRectF picture = pictureRect();
    return QRectF(picture.left() + buttonInset, picture.bottom() - buttonInset - buttonSize, buttonSize, buttonSize);
}

QRectF DesktopTileCard::nameRowRect() const
{
    const double width = m_look.tileWidth * 184.0 / 196.0;
    const QRectF picture = pictureRect();
    return QRectF((m_look.tileWidth - width) / 2, picture.bottom() + cardSpacing, width,
                  nameRowHeight(m_look.nameSize));
}

QFont DesktopTileCard::nameFont() const
{
    // Measuring, caret placement and painting all take the name's font from here. The current
    // desktop's name is bold and so wider; another weight in one of them would cut the name in the
    // wrong place or shift the pencil.
    QFont font = this->font();
    font.setPixelSize(std::max(1, int(std::lround(m_look.nameSize))));
    font.setBold(m_look.desktop.isCurrent);
    return font;
}

double DesktopTileCard::nameWidth() const
{
    // The text gets what the row has left after the glyph (name size + 6), a gap of 6, 20 for a
    // link and 28 for the pencil. A row of 184 at name size 13 leaves 159, or 111 with both link
    // and pencil. The extra 1 makes the result larger than the measured text when the name fits,
    // which event() uses to tell a cut name from a whole one.
    const QRectF row = nameRowRect();
    const double reserved = m_look.nameSize + 6 + 6 + (m_look.desktop.isLinked() ? 20 : 0) + (m_look.showsPencil ? 28 : 0);
    return std::max(0.0, std::min(QFontMetricsF(nameFont()).horizontalAdvance(m_look.desktop.displayName()) + 1,
                                  row.width() - reserved));
}

QRectF DesktopTileCard::pencilButtonRect() const
{
    const QRectF row = nameRowRect();
    const double glyph = m_look.nameSize + 6;
    const double link = m_look.desktop.isLinked() ? 20 : 0;
    const double pencil = 22;
    // The same sum as in paintLook() with the pencil shown, which puts the button at the right end
    // of the centred group. A width changed here must also change there and in what nameWidth()
    // reserves.
    const double total = glyph + 6 + nameWidth() + link + 6 + pencil;
    const double left = row.center().x() - total / 2;
    return QRectF(left + total - pencil, row.center().y() - pencil / 2, pencil, pencil);
}

QRectF DesktopTileCard::renameFieldRect() const
{
    // The edited text and the caret are both laid out in this rect with the same centring; with
    // different ones the caret would stand beside its place in the text.
    return nameRowRect().adjusted(10, 0, -10, 0);
}

void DesktopTileCard::placeCaret()
{
    if (!m_look.renaming) {
        m_caret->hide();
        return;
    }
    const QRectF row = nameRowRect();
    const double x =
        layOutEditedLine(m_look.renameLine, QFontMetricsF(nameFont()), renameFieldRect(), Qt::AlignHCenter).cursorX;
    m_caret->move(int(std::lround(x)), int(std::lround(row.center().y() - 11)));
    m_caret->show();
}

void DesktopTileCard::paintEvent(QPaintEvent *)
{
    // The factors multiply: the faint place of a dimmed desktop is drawn at 0.5 × 0.25 = 0.125.
    // They apply when the cached image is put on screen, so a fade does not render the look again.
    const double opacity = (m_look.desktop.isDimmed() ? 0.5 : 1.0) * (m_look.faint ? 0.25 : 1.0) * m_fade;
    if (opacity <= 0)
        return;
    // The widget's size is taken as already scaled: 98 wide at scale 0.5 gives bounds of 196. The
    // look is rendered at its full size and shrunk on the way to the screen, so m_scale must be
    // above 0.
    const QSizeF bounds = QSizeF(size()) / m_scale;
    const double ratio = devicePixelRatioF();
    // Drawn again for another look (m_drawn is then null), size or screen.
    const QSize pixels = (bounds * ratio).toSize();
    if (m_drawn.isNull() || m_drawn.size() != pixels || m_drawn.devicePixelRatio() != ratio) {
        m_drawn = QPixmap(pixels);
        // Set before the painter opens, so that paintLook() works in points while the pixmap holds
        // device pixels: at ratio 2, 196 × 173 points take 392 × 346 pixels.
        m_drawn.setDevicePixelRatio(ratio);
        m_drawn.fill(Qt::transparent);
        QPainter look(&m_drawn);
        paintLook(look, QRectF(QPointF(), bounds));
        ++m_renders;
    }
    QPainter painter(this);
    painter.setOpacity(opacity);
    if (m_scale != 1) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(m_scale, m_scale);
    }
    painter.drawPixmap(QPointF(), m_drawn);
    if (m_look.number) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paintNumber(painter, *m_look.number);
    }
    if (m_badgeOpacity > 0 && !m_badgeName.isEmpty()) {
        painter.setOpacity(opacity * m_badgeOpacity);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paintBadge(painter, m_badgeName);
    }
}

void DesktopTileCard::paintLook(QPainter &painter, const QRectF &bounds)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Desktop &desktop = m_look.desktop;

    // The cell's own fill: selection wins over hover.
    if (m_look.selected || m_look.hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(primary(), m_look.selected ? 0.10 : 0.05));
        painter.drawRoundedRect(bounds, 14, 14);
    }

    // Picture.
    const QRectF picture = pictureRect();
    const bool coloured = DesktopGlyph::hasColor(desktop);
    const QColor tint = coloured ? DesktopGlyph::color(desktop) : secondaryLabel();
    QLinearGradient gradient(picture.topLeft(), picture.bottomLeft());
    gradient.setColorAt(0, withAlpha(tint, coloured ? 0.28 : 0.14));
    gradient.setColorAt(1, withAlpha(tint, coloured ? 0.10 : 0.06));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawPath(rounded(picture, pictureRadius));
    paintPicture(painter, picture);

    // The rings come after the picture, which reaches its edge and would cover them. The thin ring
    // is drawn in either case; the accent ring goes over it, and selection wins over hover.
    drawRing(painter, picture, coloured ? withAlpha(tint, 0.55) : withAlpha(Theme::inkOnColor, 0.14), 1);
    if (m_look.selected)
        drawRing(painter, picture, Palette::accent(), 3);
    else if (m_look.hovered || m_look.highlighted)
        drawRing(painter, picture, withAlpha(Palette::accent(), 0.40), 2);
    // The shade covers the picture and its rings. The buttons and the current desktop's dot are
    // drawn later and keep their full strength.
    if (m_look.linkTarget) {
        drawRing(painter, picture, Palette::amber(), 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Theme::shadow, 0.25));
        painter.drawPath(rounded(picture, pictureRadius));
    }

    if (m_look.showsButtons) {
        drawButtonDisc(painter, fullSizeButtonRect());
        drawFullSizeMark(painter, fullSizeButtonRect());
        if (m_look.canDelete) {
            drawButtonDisc(painter, deleteButtonRect());
            drawTrashMark(painter, deleteButtonRect());
        }
    }

    // Each corner of the picture has one use, so nothing overlaps: jump number top left, full size
    // top right, delete bottom left, and this dot bottom right.
    if (desktop.isCurrent) {
        const QRectF dot(picture.right() - 6 - 12, picture.bottom() - 6 - 12, 12, 12);
        painter.setPen(QPen(withAlpha(Theme::shadow, 0.45), 2));
        painter.setBrush(Palette::teal());
        painter.drawEllipse(dot);
    }

    // Name area.
    const QRectF row = nameRowRect();
    const QFont font = nameFont();
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    if (m_look.renaming) {
        // While renaming, the field takes the whole row: glyph, name, link mark and pencil are
        // left out. The caret is a child widget that placeCaret() moves into position.
        painter.setPen(QPen(withAlpha(Palette::accent(), 0.8), 1.5));
        painter.setBrush(withAlpha(primary(), 0.08));
        painter.drawRoundedRect(row.adjusted(0, -2, 0, 2), 8, 8);
        paintEditedLine(painter, m_look.renameLine, renameFieldRect(), Qt::AlignHCenter, primary(),
                        withAlpha(Palette::accent(), 0.45));
    } else {
        const QString name = desktop.displayName();
        const double glyph = m_look.nameSize + 6;
        const double width = nameWidth();
        const double link = desktop.isLinked() ? 20 : 0;
        const double pencil = m_look.showsPencil ? 6 + 22 : 0;
        // The group is centred as a whole and x then walks through it from left to right. At name
        // size 13, a name 60 wide without link or pencil makes 19 + 6 + 60 = 85, so in a tile of
        // 196 it starts at 98 - 42.5 = 55.5.
        const double total = glyph + 6 + width + link + pencil;
        double x = row.center().x() - total / 2;
        DesktopGlyph::paint(painter, QRectF(x, row.top(), glyph, row.height()), desktop, m_look.nameSize);
        x += glyph + 6;
        painter.setPen(desktop.isDimmed() ? secondaryLabel() : primary());
        painter.drawText(QRectF(x, row.top(), width, row.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         metrics.elidedText(name, Qt::ElideRight, width));
        x += width;
        if (desktop.isLinked()) {
            drawLinkMark(painter, QPointF(x + 12, row.center().y()), secondaryLabel());
            x += link;
        }
        if (m_look.showsPencil) {
            drawButtonDisc(painter, pencilButtonRect());
            const QRectF button = pencilButtonRect();
            DesktopIcon::paintPencil(painter, button.adjusted(5, 5, -5, -5), Theme::inkOnColor);
        }
    }
    if (m_look.caption) {
        QFont small = this->font();
        small.setPixelSize(11);
        painter.setFont(small);
        painter.setPen(Theme::tertiaryText);
        const QRectF caption(row.left(), row.bottom() + rowSpacing, row.width(), captionHeight);
        painter.drawText(caption, Qt::AlignCenter, QFontMetricsF(small).elidedText(*m_look.caption, Qt::ElideRight,
                                                                                   caption.width()));
    }
    // The icons move down by the caption's row only when there is a caption. cellSize() must be
    // asked with a matching captions flag, or the height will not fit what is drawn.
    paintApps(painter, row.bottom() + (m_look.caption ? rowSpacing + captionHeight : 0) + rowSpacing);
}

void DesktopTileCard::paintNumber(QPainter &painter, int number)
{
    const QRectF picture = pictureRect();
    QFont font = this->font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    const QString digits = QString::number(number);
    // The digits get 6 on each side, and the capsule is at least 18 wide, so a single narrow digit
    // does not make it narrower than its height of 17.
    const double width = QFontMetricsF(font).horizontalAdvance(digits) + 12;
    const QRectF capsule(picture.left() + 6, picture.top() + 6, std::max(width, 18.0), 17);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Theme::shadow, 0.45));
    painter.drawRoundedRect(capsule, 8.5, 8.5);
    painter.setPen(withAlpha(Theme::inkOnColor, 0.9));
    painter.drawText(capsule, Qt::AlignCenter, digits);
}

void DesktopTileCard::paintBadge(QPainter &painter, const QString &name)
{
    const QRectF picture = pictureRect();
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    const QString text = QStringLiteral("Link with ") + name;
    // The 38 is made up of 28 before the text, where the link mark sits, and 10 after it. The
    // badge stays 8 narrower than the picture, so at most 168 in a picture of 176, and a longer
    // text is elided to the badge's width less the same 38.
    const double width = std::min(QFontMetricsF(font).horizontalAdvance(text) + 18 + 20, picture.width() - 8);
    const QRectF badge(picture.center().x() - width / 2, picture.center().y() - 14, width, 28);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::amber());
    painter.drawRoundedRect(badge, 14, 14);
    drawLinkMark(painter, QPointF(badge.left() + 18, badge.center().y()), Theme::inkOnColor);
    painter.setPen(Theme::inkOnColor);
    painter.drawText(badge.adjusted(28, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(font).elidedText(text, Qt::ElideRight, badge.width() - 38));
}

void DesktopTileCard::paintPicture(QPainter &painter, const QRectF &picture)
{
    const auto &preview = m_look.preview;
    if (preview && !preview->thumbnail.isNull()) {
        // Fill the picture, aspect kept, cut to its rounded corners.
        const QImage &thumbnail = preview->thumbnail;
        const QSizeF source = thumbnail.deviceIndependentSize();
        // The larger factor covers the whole picture and lets the rest run over. An image of 200 ×
        // 100 in a picture of 176 × 110 takes 1.1 rather than 0.88, becomes 220 × 110 and loses 22
        // on each side to the clip.
        const double factor = std::max(picture.width() / source.width(), picture.height() / source.height());
        const QSizeF drawn = source * factor;
        painter.save();
        painter.setClipPath(rounded(picture, pictureRadius));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(picture.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), thumbnail);
        painter.restore();
        return;
    }
    if (preview && !preview->apps.isEmpty()) {
        const QList<AppBadge> shown = preview->apps.mid(0, pictureIcons);
        // Three icons take 3 × 34 + 2 × 8 = 118. The list is not empty here, so the number of gaps
        // cannot go below zero.
        const double width = shown.size() * pictureIconSize + (shown.size() - 1) * pictureIconSpacing;
        double x = picture.center().x() - width / 2;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (const AppBadge &app : shown) {
            drawAppIcon(painter, QRectF(x, picture.center().y() - pictureIconSize / 2, pictureIconSize, pictureIconSize),
                        app);
            x += pictureIconSize + pictureIconSpacing;
        }
        return;
    }
    DesktopGlyph::paint(painter, picture, m_look.desktop, 44 * lookScale());
}

void DesktopTileCard::paintApps(QPainter &painter, double top)
{
    if (!m_look.preview || m_look.preview->apps.isEmpty())
        return;
    const QList<AppBadge> &apps = m_look.preview->apps;
    const double side = m_look.appIconSize;
    const QList<AppBadge> shown = apps.mid(0, rowIcons);
    QFont small = this->font();
    small.setPixelSize(std::max(1, int(std::lround(m_look.nameSize * 0.7))));
    // Seven applications give five icons and "+2". The line of names below stops after three, so
    // for the same seven it ends in "+4".
    const QString overflow = apps.size() > rowIcons ? QStringLiteral("+") + QString::number(apps.size() - rowIcons)
                                                    : QString();
    const double overflowWidth = overflow.isEmpty() ? 0 : rowIconSpacing + QFontMetricsF(small).horizontalAdvance(overflow);
    const double width = shown.size() * side + (shown.size() - 1) * rowIconSpacing + overflowWidth;
    // The row is centred, but one wider than the tile starts at the left edge instead of at a
    // negative x, so the first icons stay whole and the excess runs off the right.
    double x = width / 2 < m_look.tileWidth / 2 ? m_look.tileWidth / 2 - width / 2 : 0;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const AppBadge &app : shown) {
        drawAppIcon(painter, QRectF(x, top, side, side), app);
        x += side + rowIconSpacing;
    }
    if (!overflow.isEmpty()) {
        painter.setFont(small);
        painter.setPen(Theme::tertiaryText);
        painter.drawText(QRectF(x, top, overflowWidth, side), Qt::AlignLeft | Qt::AlignVCenter, overflow);
    }
    if (!m_look.showAppNames)
        return;
    QFont namesFont = this->font();
    namesFont.setPixelSize(std::max(1, int(std::lround(m_look.nameSize * 0.72))));
    painter.setFont(namesFont);
    painter.setPen(secondaryLabel());
    const double lineWidth = 184 * lookScale();
    const QRectF line((m_look.tileWidth - lineWidth) / 2, top + side + rowSpacing, lineWidth,
                      namesLineHeight(m_look.nameSize));
    painter.drawText(line, Qt::AlignCenter,
                     QFontMetricsF(namesFont).elidedText(appNamesText(apps), Qt::ElideRight, line.width()));
}

void DesktopTileCard::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from the parent and makes this tile receive the moves and the
    // release that follow, even when the pointer has left it.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF at = event->position();
    // Hover buttons take the click before the tile does.
    if (m_look.showsButtons && QPainterPath(rounded(fullSizeButtonRect(), buttonSize / 2)).contains(at)) {
        // The buttons act on the press, within their round shape. The remembered press is cleared
        // before the callback, so the coming release is not also taken for a click on the tile,
        // nor a move for a drag.
        m_pressedAt.reset();
        if (onFullSize)
            onFullSize();
        return;
    }
    if (m_look.showsButtons && m_look.canDelete && rounded(deleteButtonRect(), buttonSize / 2).contains(at)) {
        m_pressedAt.reset();
        if (onDelete)
            onDelete();
        return;
    }
    // The pencil is not drawn while the name is being edited, so its place must not react then.
    if (m_look.showsPencil && !m_look.renaming && rounded(pencilButtonRect(), 11).contains(at)) {
        m_pressedAt.reset();
        if (onRename)
            onRename();
        return;
    }
    m_pressedAt = at;
}

void DesktopTileCard::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressedAt || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    // Positions are reported in the parent's coordinates. If the owner moves the tile during the
    // drag, the tile's own coordinates move with it and could not be compared from one event to
    // the next.
    const QPointF here = mapToParent(event->position());
    if (!m_dragStart) {
        const QPointF moved = event->position() - *m_pressedAt;
        if (std::hypot(moved.x(), moved.y()) < dragDistance)
            return;
        // The drag counts from the press, not from where the limit was passed, so the distance
        // already covered is not lost. Once this is set the gesture stays a drag until the
        // release, even if the pointer returns to its start.
        m_dragStart = mapToParent(*m_pressedAt);
    }
    if (onDragChanged)
        onDragChanged(here, *m_dragStart);
}

void DesktopTileCard::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (m_dragStart && event->button() == Qt::LeftButton) {
        // Both are cleared before the callback, so the tile is ready for a new press whatever
        // onDragEnded does. The return keeps the end of a drag from also being a click.
        m_dragStart.reset();
        m_pressedAt.reset();
        if (onDragEnded)
            onDragEnded(mapToParent(event->position()));
        return;
    }
    if (!m_pressedAt || event->button() != Qt::LeftButton)
        return;
    const QPointF moved = event->position() - *m_pressedAt;
    m_pressedAt.reset();
    // The limit is the one that starts a drag. A release farther from the press, with no move
    // event in between, is neither a click nor a drag.
    if (std::hypot(moved.x(), moved.y()) < dragDistance && onClick)
        onClick();
}

void DesktopTileCard::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (onHover)
        onHover(true);
}

void DesktopTileCard::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (onHover)
        onHover(false);
}

void DesktopTileCard::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    if (onContextMenu)
        onContextMenu(event->globalPos());
}

bool DesktopTileCard::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const QPointF at = static_cast<QHelpEvent *>(event)->pos();
        // The name row is tested last because the pencil lies inside it and would otherwise never
        // show its own tip.
        QString tip;
        if (m_look.showsButtons && fullSizeButtonRect().contains(at))
            tip = QStringLiteral("Show full size (space)");
        else if (m_look.showsButtons && m_look.canDelete && deleteButtonRect().contains(at))
            tip = QStringLiteral("Delete this desktop (Ctrl+⌫)");
        else if (m_look.showsPencil && pencilButtonRect().contains(at))
            tip = m_look.desktop.hasName() ? QStringLiteral("Rename") : QStringLiteral("Name this desktop");
        else if (nameRowRect().contains(at) && !m_look.renaming) {
            // A name too long for its tile shows whole where it is pointed at.
            const QString name = m_look.desktop.displayName();
            // For a name that fits, nameWidth() is its measured width plus 1, so a smaller value
            // means the row cut it: a name of 180 with 159 free is cut. The tip is then the whole
            // name, followed by the link's text on a second line if there is one. A name shown
            // whole on an unlinked desktop gives an empty tip, which hides any tip still open.
            const bool cut = nameWidth() < QFontMetricsF(nameFont()).horizontalAdvance(name);
            const QString link = m_look.desktop.isLinked() ? m_look.linkTooltip : QString();
            tip = cut && !link.isEmpty() ? name + QLatin1Char('\n') + link : cut ? name : link;
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            // Display names are outside text: shown as they are, never as markup.
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(),
                               Qt::convertFromPlainText(tip, Qt::WhiteSpaceNoWrap), this);
        // The event ends here, so QWidget does not go on to handle the tooltip itself.
        return true;
    }
    return QWidget::event(event);
}

} // namespace vorlune::app

#include "moc_DesktopTileCard.cpp"
