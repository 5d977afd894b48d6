/*
 * Lays the Board's desktops out as a centred grid of tiles and animates them as the model changes.
 * rebuild() matches cards to the model's results by desktop key, then place() gives each card a
 * slot and a spring leading to it. The ticker calls frame(), which steps positions, scrolling,
 * fades and the dragged ghost and tells whether more is to come. How a tile looks is worked out
 * apart from where it stands, by refreshLooks() from the model and the hover and drag state. Tile
 * frames go back to the model in the panel's coordinates, which is where drops are matched to
 * tiles.
 */
#include "Vorlune/board/BoardTileGrid.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/widgets/DesktopTileCard.h"
#include "Vorlune/board/BoardModel.h"
#include "Vorlune/board/TileContextMenu.h"
#include "Vorlune/board/TileEditPopover.h"
#include "Vorlune/widgets/AccessibleInterface.h"
#include "Vorlune/widgets/EaseOut.h"
#include "Vorlune/widgets/Theme.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/common/MapLookup.h"

#include <QAccessibleWidget>
#include <QGraphicsDropShadowEffect>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

namespace vorlune::app {

namespace {

std::optional<QString> sectionName(const DesktopCatalog &catalog, const DisplayId &display)
{
    for (const DisplayDesktops &section : catalog.displays()) {
        if (section.display.matches(display.uuid))
            return section.name;
    }
    return std::nullopt;
}

// A fade is the tiles' spring run from one opacity to another, in hundredths
// (a spring is still once within half a unit of its target).
constexpr double fadeUnits = 100;

// Scaled up because of the spring's half-unit tolerance: a fade run from 0 to 1 would count as
// settled at 0.5, while run from 0 to 100 it settles at 99.5.
Spring fadeSpring(double from, double to, double now)
{
    Spring spring(BoardTileGrid::tileSpring);
    spring.jump(QPointF(from * fadeUnits, 0));
    spring.retarget(QPointF(to * fadeUnits, 0), now);
    return spring;
}

// A settled spring gives its target exactly, not a value near it, so a finished fade out is
// exactly 0 and frame() can compare with that. The clamp covers a spring that overshoots: 104
// hundredths still gives 1.0.
double opacityAt(const Spring &spring, double now)
{
    return std::clamp((spring.settled(now) ? spring.target() : spring.value(now)).x() / fadeUnits, 0.0, 1.0);
}

// To a screen reader the grid is the list that holds the tiles, its items.
class TileListAccessible : public QAccessibleWidget {
public:
    explicit TileListAccessible(BoardTileGrid *grid) : QAccessibleWidget(grid, QAccessible::List) {}
};

} // namespace

// Changes in the results rebuild the cards, changes in columns or tile measures lay them out
// again, and the rest only refresh looks. The closing rebuild() runs while the grid is still
// hidden, so the first tiles appear in place without animation.
BoardTileGrid::BoardTileGrid(DesktopCatalog &catalog, AppSettings &settings, BoardModel &model, QWidget *parent)
    : QWidget(parent)
    , m_catalog(catalog)
    , m_settings(settings)
    , m_model(model)
    , m_ghost(new DesktopTileCard(this))
    , m_ticker(Clock::system(), [this] { return frame(); })
{
    useAccessibleInterface<BoardTileGrid, TileListAccessible>();
    setAccessibleName(QStringLiteral("Desktops"));
    // The ghost is raised above the tiles under the pointer; it must let mouse events through to
    // them.
    m_ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_ghost->setScale(ghostScale);
    // The lifted tile floats over the others.
    auto *shadow = new QGraphicsDropShadowEffect(m_ghost);
    // 0.45 * 255 is 114.75, so the alpha is 115.
    shadow->setColor(Theme::withAlpha(Theme::shadow, int(std::lround(0.45 * 255))));
    shadow->setBlurRadius(22);
    shadow->setOffset(0, 12);
    m_ghost->setGraphicsEffect(shadow);
    m_ghost->hide();
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The height depends on the rows, so layouts are told to ask heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&m_model, &BoardModel::resultsChanged, this, &BoardTileGrid::rebuild);
    connect(&m_model, &BoardModel::gridColumnsChanged, this, &BoardTileGrid::relayout);
    for (auto signal : {&BoardModel::highlightKeyChanged, &BoardModel::incomingLinkChanged,
                        &BoardModel::renamingKeyChanged, &BoardModel::renameTextChanged,
                        &BoardModel::dropModeChanged, &BoardModel::multipleDisplaysChanged,
                        &BoardModel::scopeChanged})
        connect(&m_model, signal, this, &BoardTileGrid::refreshLooks);
    connect(&m_model, &BoardModel::selectedKeyChanged, this, [this] {
        refreshLooks();
        scrollToSelection();
    });
    connect(&m_model, &BoardModel::editingKeyChanged, this, &BoardTileGrid::followEditingKey);
    connect(&m_settings, &AppSettings::boardTileWidthChanged, this, &BoardTileGrid::relayout);
    connect(&m_settings, &AppSettings::boardNameSizeChanged, this, &BoardTileGrid::relayout);
    connect(&m_settings, &AppSettings::boardAppIconSizeChanged, this, &BoardTileGrid::relayout);
    connect(&m_settings, &AppSettings::boardShowAppNamesChanged, this, &BoardTileGrid::relayout);
    connect(&m_settings, &AppSettings::boardPerDisplayChanged, this, &BoardTileGrid::relayout);
    rebuild();
}

BoardAppearance BoardTileGrid::appearance() const
{
    return m_model.appearance();
}

// The tiles and the gaps between them, without outer margins: four columns take four tile widths
// and three gaps. At least one column is assumed, so a model without columns yet still gives a
// usable width.
double BoardTileGrid::gridWidth() const
{
    const int columns = std::max(1, m_model.gridColumns());
    return columns * appearance().tileWidth + std::max(columns - 1, 0) * columnSpacing;
}

QSizeF BoardTileGrid::cellSize() const
{
    const BoardAppearance look = appearance();
    return DesktopTileCard::cellSize(look.tileWidth, look.nameSize, look.appIconSize, m_model.showsTileDisplayName(),
                                     look.showAppNames);
}

// The width passed in is ignored, since the model sets the number of columns. Rows round up: 7
// tiles in 3 columns give (7 + 2) / 3 = 3 rows. The empty grid returns early, as rows - 1 would
// otherwise take off a gap that is not there.
int BoardTileGrid::heightForWidth(int) const
{
    const int columns = std::max(1, m_model.gridColumns());
    const int rows = int((m_order.size() + columns - 1) / columns);
    if (rows == 0)
        return int(2 * verticalPadding);
    return int(std::ceil(2 * verticalPadding + rows * cellSize().height() + (rows - 1) * rowSpacing));
}

QSize BoardTileGrid::sizeHint() const
{
    return QSize(int(std::ceil(gridWidth())), heightForWidth(int(gridWidth())));
}

QList<DesktopTileCard *> BoardTileGrid::cardsInOrder() const
{
    QList<DesktopTileCard *> cards;
    for (const QString &key : m_order)
        cards.append(m_cards.value(key));
    return cards;
}

bool BoardTileGrid::canDelete(const Desktop &desktop) const
{
    return m_catalog.isDeletable(desktop);
}

// Names the other displays holding a desktop with the same key, for the link tooltip: two of them
// read "A and B". A twin whose display has no section in the catalog is left out, and if no name
// remains the text falls back to "another display".
QString BoardTileGrid::otherDisplayNames(const Desktop &desktop) const
{
    const DesktopCatalog &catalog = m_catalog;
    QStringList names;
    for (const Desktop &twin : catalog.desktopsWithKey(desktop.key)) {
        if (twin.display.matches(desktop.display.uuid))
            continue;
        if (const auto name = sectionName(catalog, twin.display))
            names.append(*name);
    }
    return names.isEmpty() ? QStringLiteral("another display") : names.join(QStringLiteral(" and "));
}

// Cards are reused by key, so a desktop that stays keeps its card, position and running animation.
// Each result takes its card out of m_cards; what is left there afterwards has no result any more
// and is faded out into m_departed. A departed card stays there, hidden once faded, until its key
// returns or the grid is hidden.
void BoardTileGrid::rebuild()
{
    // Nothing is seen coming or going while the grid is hidden.
    const bool shown = isVisible();
    QStringList order;
    QHash<QString, DesktopTileCard *> kept;
    for (const Desktop &desktop : m_model.results()) {
        const QString &key = desktop.key;
        order.append(key);
        DesktopTileCard *tile = m_cards.take(key);
        if (!tile) {
            // A key that comes back gets its old card again; taking it out of m_departed also
            // keeps finishFades() from deleting a card in use.
            tile = m_departed.take(key);
            if (!tile) {
                tile = new DesktopTileCard(this);
                tile->setFade(0);
            } else if (tile->isVisible() && shown) {
                // Still fading out: it springs from there to its new place.
                m_targets.insert(key, tile->geometry());
            } else {
                tile->setFade(0);
            }
            tile->setAttribute(Qt::WA_TransparentForMouseEvents, false);
            tile->show();
            fadeTile(key, tile, 1);
        }
        kept.insert(key, tile);
    }
    for (auto gone = m_cards.cbegin(); gone != m_cards.cend(); ++gone) {
        DesktopTileCard *tile = gone.value();
        // With its target forgotten, a tile that returns after fading out fully is set straight
        // into its new slot instead of sliding from the old one.
        m_targets.remove(gone.key());
        // It fades where it is, and takes no more clicks.
        if (auto spring = m_springs.find(gone.key()); spring != m_springs.end())
            spring->jump(tile->pos());
        tile->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_departed.insert(gone.key(), tile);
        fadeTile(gone.key(), tile, 0);
    }
    const bool reordered = order != m_order;
    m_cards = kept;
    m_order = order;
    // A card that has gone takes no more mouse events, so its leaving may never be reported; the
    // hover is dropped here.
    if (m_hoverKey && !m_cards.contains(*m_hoverKey))
        m_hoverKey.reset();

    // The callbacks hold the key, not the desktop, and look the desktop up when they run. They
    // therefore act on the current result, and most do nothing once the desktop has left the
    // results.
    for (const Desktop &desktop : m_model.results()) {
        DesktopTileCard *tile = m_cards.value(desktop.key);
        const QString key = desktop.key;
        tile->onClick = [this, key] {
            if (const auto desktop = resultWithKey(key))
                emit switchRequested(*desktop);
        };
        tile->onHover = [this, key](bool inside) {
            if (const auto desktop = resultWithKey(key))
                hover(*desktop, inside);
        };
        tile->onFullSize = [this, key] {
            m_model.setSelectedKey(key);
            m_model.setExpandedKey(key);
        };
        tile->onDelete = [this, key] {
            if (const auto desktop = resultWithKey(key))
                emit deleteRequested(*desktop);
        };
        tile->onRename = [this, key] { m_model.beginRename(key); };
        tile->onContextMenu = [this, key](QPoint at) { showMenu(key, at); };
        tile->onDragChanged = [this, key](QPointF location, QPointF start) {
            if (const auto desktop = resultWithKey(key))
                tileDragChanged(*desktop, location, start);
        };
        // A drag must end even if its desktop left the results meanwhile, or the drag state and
        // the ghost would remain. In that case a Desktop with nothing but the key is passed, which
        // is enough for tileDragEnded() to recognise the drag.
        tile->onDragEnded = [this, key](QPointF location) {
            if (const auto desktop = resultWithKey(key))
                tileDragEnded(*desktop, location);
            else if (m_dragKey == key)
                tileDragEnded(Desktop(key, std::nullopt, Space{}, DisplayId{}, std::nullopt, false, std::nullopt),
                              location);
        };
    }
    place(reordered);
}

// Fades from the tile's present opacity, so a fade turned round midway goes on smoothly: a tile at
// 0.4 on its way out returns from 0.4 to 1. Where nothing can be seen, any running fade is dropped
// and the end state is set at once.
void BoardTileGrid::fadeTile(const QString &key, DesktopTileCard *tile, double to)
{
    if (!isVisible() || !tile->isVisible()) {
        m_fades.remove(key);
        tile->setFade(to);
        tile->setVisible(to > 0);
        return;
    }
    m_fades.insert(key, fadeSpring(tile->fade(), to, m_ticker.clock().now()));
    m_ticker.start();
}

// Brings all fades to their end at once: current tiles become opaque, badges fully shown or gone,
// and departed cards are released. It runs when the grid is hidden, so the next showing starts
// without leftovers.
void BoardTileGrid::finishFades()
{
    for (auto it = m_fades.cbegin(); it != m_fades.cend(); ++it) {
        if (DesktopTileCard *tile = m_cards.value(it.key()))
            tile->setFade(1);
    }
    m_fades.clear();
    for (auto it = m_badgeFades.cbegin(); it != m_badgeFades.cend(); ++it) {
        if (DesktopTileCard *tile = m_cards.value(it.key()))
            tile->setBadgeOpacity(tile->showsBadge() ? 1 : 0);
    }
    m_badgeFades.clear();
    // Deletion waits for the event loop, because hiding the grid may have been set off by a card's
    // own callback; the card is hidden now so that it cannot show up in between.
    for (DesktopTileCard *tile : std::as_const(m_departed)) {
        tile->hide();
        tile->deleteLater();
    }
    for (auto it = m_departed.cbegin(); it != m_departed.cend(); ++it)
        m_springs.remove(it.key());
    m_departed.clear();
}

// Gathers everything a card draws, without touching the card. The selected look wins over the
// hovered and highlighted ones, while the buttons and the pencil follow the pointer whether or not
// the tile is selected.
TileLook BoardTileGrid::lookFor(const Desktop &desktop, int index) const
{
    const BoardAppearance look = appearance();
    TileLook tile;
    tile.desktop = desktop;
    // The first nine tiles are numbered: index 0 gets 1, index 8 gets 9, and later tiles have no
    // number.
    if (index < 9)
        tile.number = index + 1;
    tile.selected = m_model.selectedKey() == desktop.key;
    tile.hovered = m_hoverKey == desktop.key && !tile.selected;
    tile.highlighted = desktop.isLinked() && m_model.highlightKey() == desktop.key && !tile.selected;
    if (const auto &link = m_model.incomingLink()) {
        tile.linkTarget = link->targetKey == desktop.key;
        if (tile.linkTarget)
            tile.incomingName = link->desktop.displayName();
    }
    const bool pointerOver = m_hoverKey == desktop.key;
    tile.showsButtons = pointerOver && !m_model.dropMode();
    tile.canDelete = tile.showsButtons && canDelete(desktop);
    tile.showsPencil = pointerOver && !m_dragKey;
    tile.faint = m_dragKey == desktop.key;
    // While one tile is dragged, none of them reacts to the pointer passing over it.
    if (m_dragKey) {
        tile.hovered = false;
        tile.showsButtons = false;
        tile.canDelete = false;
    }
    tile.renaming = m_model.renamingKey() == desktop.key;
    tile.renameLine = tile.renaming ? m_model.renameLine() : EditableLine();
    if (m_model.showsTileDisplayName())
        tile.caption = sectionName(m_catalog, desktop.display);
    if (desktop.isLinked())
        tile.linkTooltip = QStringLiteral("Also on ") + otherDisplayNames(desktop);
    tile.tileWidth = look.tileWidth;
    tile.nameSize = look.nameSize;
    tile.appIconSize = look.appIconSize;
    tile.showAppNames = look.showAppNames;
    if (preview)
        tile.preview = preview(desktop.spaceKey);
    return tile;
}

// Results without a card are skipped, as the model's results can be newer than the cards until
// rebuild() has run.
void BoardTileGrid::refreshLooks()
{
    const QList<Desktop> &results = m_model.results();
    for (int i = 0; i < results.size(); ++i) {
        DesktopTileCard *tile = m_cards.value(results[i].key);
        if (!tile)
            continue;
        const bool badge = tile->showsBadge();
        // Read before setLook() and put back after it, so the badge fades from the opacity last
        // seen instead of jumping.
        const double badgeOpacity = tile->badgeOpacity();
        tile->setLook(lookFor(results[i], i));
        // The "Link with" badge fades in and out.
        if (tile->showsBadge() != badge && isVisible()) {
            tile->setBadgeOpacity(badgeOpacity);
            m_badgeFades.insert(results[i].key,
                                fadeSpring(badgeOpacity, tile->showsBadge() ? 1 : 0, m_ticker.clock().now()));
            m_ticker.start();
        }
    }
}

// Gives every tile its slot and decides whether it slides or jumps there. `animate` lets resting
// tiles slide; tiles already moving are steered to the new slot either way.
void BoardTileGrid::place(bool animate)
{
    refreshLooks();
    const int columns = std::max(1, m_model.gridColumns());
    const QSizeF cell = cellSize();
    // Centres the columns; a grid wider than the widget starts at the left edge rather than at a
    // negative position.
    const double left = std::max(0.0, (width() - gridWidth()) / 2);
    // A hidden grid has nothing to show moving.
    const bool shown = isVisible();
    const double now = m_ticker.clock().now();
    for (int i = 0; i < m_order.size(); ++i) {
        const QString &key = m_order[i];
        DesktopTileCard *tile = m_cards.value(key);
        // With 4 columns, index 7 lands in row 1, column 3, both counted from 0.
        const int row = i / columns;
        const int column = i % columns;
        const double x = left + column * (cell.width() + columnSpacing);
        const double y = verticalPadding + row * (cell.height() + rowSpacing);
        const QRect target(int(std::lround(x)), int(std::lround(y)), int(std::ceil(cell.width())),
                           int(std::ceil(cell.height())));
        // Asked before the new target is stored: only a tile that had a slot has somewhere to
        // slide from.
        const bool placed = m_targets.contains(key);
        m_targets.insert(key, target);
        auto spring = m_springs.find(key);
        if (spring == m_springs.end())
            spring = m_springs.insert(key, Spring(tileSpring));
        // Three outcomes follow. A visible tile with an earlier slot slides when asked to or
        // already moving, provided its target changed. A hidden, new or resting tile jumps. A
        // moving tile whose target is unchanged is left to finish its run.
        const bool moving = !spring->settled(now);
        if (shown && placed && (animate || moving) && spring->target() != QPointF(target.topLeft()))
            spring->retarget(target.topLeft(), now);
        else if (!shown || !placed || !moving)
            spring->jump(target.topLeft());
        const QPointF at = spring->value(now);
        tile->setGeometry(QRect(QPoint(int(std::lround(at.x())), int(std::lround(at.y()))), target.size()));
    }
    // Rows or cell size may have changed, so the layout is told; the minimum height keeps the grid
    // from being squeezed below its rows.
    updateGeometry();
    setMinimumHeight(heightForWidth(width()));
    reportFrames();
    if (shown && std::any_of(m_springs.cbegin(), m_springs.cend(), [now](const Spring &s) { return !s.settled(now); }))
        m_ticker.start();
}

// Where the tile is heading, not where it is while its spring runs; nothing for a key without a
// slot.
std::optional<QRect> BoardTileGrid::targetFrame(const QString &key) const
{
    return valueFor(m_targets, key);
}

// One animation step; returns true while anything still needs another. Departed cards keep their
// springs but are not in m_cards, so the first loop leaves them standing where they fade.
bool BoardTileGrid::frame()
{
    const double now = m_ticker.clock().now();
    bool more = false;
    for (auto it = m_springs.begin(); it != m_springs.end(); ++it) {
        DesktopTileCard *tile = m_cards.value(it.key());
        if (!tile)
            continue;
        // A settled spring can still be a fraction off; the jump ends it exactly on its slot.
        if (it->settled(now))
            it->jump(it->target());
        else
            more = true;
        const QPointF at = it->value(now);
        tile->move(int(std::lround(at.x())), int(std::lround(at.y())));
    }
    if (m_scroll && m_scroller) {
        QScrollBar *bar = m_scroller->verticalScrollBar();
        // Worked out anew at each step, as the slots and the height may change while scrolling. A
        // tile that lost its slot ends the scroll.
        const auto to = scrollTarget();
        const double progress = std::clamp((now - m_scroll->start) / scrollDuration, 0.0, 1.0);
        if (!to) {
            m_scroll.reset();
        } else {
            bar->setValue(int(std::lround(m_scroll->from + (*to - m_scroll->from) * easeOut(progress))));
            if (progress >= 1)
                m_scroll.reset();
            else
                more = true;
        }
    } else {
        m_scroll.reset();
    }
    // Steps each fade; a finished one is dropped, and a tile that faded out is hidden.
    const auto stepFades = [&](QHash<QString, Spring> &fades, void (DesktopTileCard::*set)(double)) {
        for (auto it = fades.begin(); it != fades.end();) {
            // A fade may belong to a current card or a departed one; a fade whose card is neither
            // is simply erased below.
            DesktopTileCard *tile = m_cards.value(it.key(), m_departed.value(it.key()));
            if (tile)
                (tile->*set)(opacityAt(*it, now));
            if (tile && !it->settled(now)) {
                more = true;
                ++it;
                continue;
            }
            if (tile && m_departed.contains(it.key()) && tile->fade() == 0)
                tile->hide();
            it = fades.erase(it);
        }
    };
    stepFades(m_fades, &DesktopTileCard::setFade);
    stepFades(m_badgeFades, &DesktopTileCard::setBadgeOpacity);
    if (m_dragKey)
        placeGhost();
    // Last, so that the frames reported include this step's moves and scrolling.
    reportFrames();
    return more;
}

// The scroll position that puts the tile's centre in the middle of the viewport, as far as the
// content allows. With a centre at 900, a viewport of 600 and a content height of 1000, 900 - 300
// = 600 is cut to 1000 - 600 = 400. The limit comes from the grid's own height, because the bar's
// maximum can lag behind until the layout has run.
std::optional<int> BoardTileGrid::scrollTarget() const
{
    if (!m_scroll || !m_scroller)
        return std::nullopt;
    const auto target = targetFrame(m_scroll->key);
    if (!target)
        return std::nullopt;
    const QScrollBar *bar = m_scroller->verticalScrollBar();
    const int visible = m_scroller->viewport()->height();
    const int maximum = std::max(0, heightForWidth(width()) - visible);
    return std::clamp(target->center().y() - visible / 2, bar->minimum(), std::max(bar->minimum(), maximum));
}

void BoardTileGrid::scrollToSelection()
{
    const auto &key = m_model.selectedKey();
    // In window-drop mode the tile under the carried window is the selection: scrolling
    // would move another tile under it.
    if (!key || !m_scroller || !m_targets.contains(*key) || m_model.dropMode())
        return;
    // Set before the checks below, since scrollTarget() reads the key from m_scroll.
    m_scroll = Scroll{*key, m_scroller->verticalScrollBar()->value(), m_ticker.clock().now()};
    // Already in the middle (typing selects the best match, mostly in view): nothing to run.
    if (scrollTarget() == m_scroll->from) {
        m_scroll.reset();
        return;
    }
    // No animation for a hidden grid: the bar is set at once and the scroll forgotten.
    if (!isVisible()) {
        if (const auto to = scrollTarget())
            m_scroller->verticalScrollBar()->setValue(*to);
        m_scroll.reset();
        return;
    }
    m_ticker.start();
}

// Tells the model where the tiles are right now, in the panel's coordinates and cut to the
// scroller's viewport. A tile wholly out of view is left out, and so are departed cards, which are
// no longer in m_cards.
void BoardTileGrid::reportFrames()
{
    QWidget *panel = window();
    // Only what the scroller shows can be hit: a tile scrolled out of view takes no drop.
    std::optional<QRectF> visible;
    if (QWidget *viewport = parentWidget(); viewport && viewport != panel)
        visible = QRectF(QPointF(viewport->mapTo(panel, QPoint(0, 0))), QSizeF(viewport->size()));
    QHash<QString, QRectF> frames;
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        const QPoint origin = it.value()->mapTo(panel, QPoint(0, 0));
        QRectF frame(origin, QSizeF(it.value()->size()));
        if (visible)
            frame = frame.intersected(*visible);
        if (!frame.isEmpty())
            frames.insert(it.key(), frame);
    }
    // This runs at every animation step, so the model is only written to when a frame has changed.
    if (frames != m_model.tileWindowFrames())
        m_model.setTileWindowFrames(frames);
}

// The hovered key is kept in every mode, because looks depend on it, but entering a tile is not
// announced during a rename, an expanded preview or a window drop. Leaving is announced in all of
// them.
void BoardTileGrid::hover(const Desktop &desktop, bool inside)
{
    if (inside) {
        m_hoverKey = desktop.key;
        refreshLooks();
        if (!m_model.renamingKey() && !m_model.expandedKey() && !m_model.dropMode())
            emit tileHovered(desktop.key);
        return;
    }
    // Entering the next tile may be reported before leaving the last one; a late leave must not
    // clear the newer hover.
    if (m_hoverKey != desktop.key)
        return;
    m_hoverKey.reset();
    refreshLooks();
    emit tileHovered(std::nullopt);
}

// Returns a copy, so a caller can go on using the desktop while its signal changes the results.
std::optional<Desktop> BoardTileGrid::resultWithKey(const QString &key) const
{
    for (const Desktop &result : m_model.results()) {
        if (result.key == key)
            return result;
    }
    return std::nullopt;
}

// The first call for a tile starts the drag and records where things stood; each call then moves
// the ghost and reorders the results. The slots stay as they were at the start, so tiles sliding
// about during the drag do not shift what the pointer is tested against. Both points are in the
// grid's coordinates.
void BoardTileGrid::tileDragChanged(const Desktop &desktop, QPointF location, QPointF startLocation)
{
    if (!m_model.canReorder())
        return;
    const QString &key = desktop.key;
    if (m_dragKey != key) {
        DesktopTileCard *tile = m_cards.value(key);
        if (tile) {
            const QRectF frame(tile->geometry());
            m_model.isReordering = true;
            m_dragKey = key;
            // How far from the tile's centre it was grabbed. A tile from x 100 to 300 grabbed at
            // 150 gives -50; with the pointer at 400 the carried centre is at 450.
            m_grabOffset = startLocation - frame.center();
            m_startOrder.clear();
            m_slots.clear();
            for (const Desktop &result : m_model.results()) {
                m_startOrder.append(result.key);
                if (const auto slot = targetFrame(result.key))
                    m_slots.append({result.key, QRectF(*slot)});
            }
            m_gridToWindow = QPointF(mapTo(window(), QPoint(0, 0)));
        }
    }
    m_pointer = location;
    emit tileDragMoved(desktop, m_pointer + m_gridToWindow);
    if (m_dragKey != key)
        return;
    placeGhost();
    refreshLooks();

    const QPointF centre = m_pointer - m_grabOffset;
    // The carried tile's centre picks the slot, not the pointer; over a gap the order stays as it
    // is.
    for (const auto &[slotKey, rect] : std::as_const(m_slots)) {
        if (!rect.contains(centre))
            continue;
        // The slot's key only gives its place in the starting order; the move goes to whichever
        // desktop holds that place now. With A, B, C and A carried over the second slot, B is the
        // target; once A has moved there, the target is A itself and nothing more happens.
        const qsizetype i = m_startOrder.indexOf(slotKey);
        // Results can shrink during a drag, leaving a slot without a desktop.
        if (i < 0 || i >= m_model.results().size())
            return;
        const QString target = m_model.results().at(i).key;
        if (target != key)
            m_model.move(key, target);
        return;
    }
}

// Ends the drag that is under way and ignores any other tile. A receiver of tileDropped may claim
// the drop; otherwise the order reached by dragging is committed.
void BoardTileGrid::tileDragEnded(const Desktop &desktop, QPointF location)
{
    if (m_dragKey != desktop.key)
        return;
    bool handled = false;
    // `handled` is a local read right after the signal, so receivers must be connected directly,
    // not queued.
    emit tileDropped(desktop, location + m_gridToWindow, &handled);
    if (handled) {
        // The drop meant something other than reordering, so the order tried out on the way is not
        // committed and the results are computed afresh.
        m_model.isReordering = false;
        m_model.setErrorText(std::nullopt);
        m_model.recompute();
    } else {
        m_model.commitOrder();
    }
    m_dragKey.reset();
    m_pointer = QPointF();
    m_slots.clear();
    m_startOrder.clear();
    m_ghost->hide();
    // Only after m_dragKey is cleared: until then lookFor() keeps the tile faint and the buttons
    // hidden.
    refreshLooks();
}

// Draws the carried copy at the pointer, and hides it if the dragged desktop has left the results
// or has no card.
void BoardTileGrid::placeGhost()
{
    const auto desktop = m_dragKey ? resultWithKey(*m_dragKey) : std::nullopt;
    DesktopTileCard *tile = m_dragKey ? m_cards.value(*m_dragKey) : nullptr;
    if (!desktop || !tile) {
        m_ghost->hide();
        return;
    }
    // The index only decides the number in lookFor(), and that is cleared just below.
    const int index = int(m_model.results().indexOf(*desktop));
    TileLook look = lookFor(*desktop, index);
    look.number.reset();
    look.faint = false;
    look.showsButtons = false;
    look.showsPencil = false;
    m_ghost->setLook(look);
    // Lifted: a little larger than the tile, about its centre.
    const QSize size = (QSizeF(tile->size()) * ghostScale).toSize();
    const QPointF centre = m_pointer - m_grabOffset;
    m_ghost->setGeometry(QRect(QPoint(int(centre.x() - size.width() / 2.0), int(centre.y() - size.height() / 2.0)), size));
    m_ghost->show();
    m_ghost->raise();
}

// The cast relies on followEditingKey() storing nothing but a TileEditPopover in m_popover.
TileEditPopover *BoardTileGrid::editPopover() const
{
    return static_cast<TileEditPopover *>(m_popover.data());
}

// Keeps at most one popover, matching the model's editing key: it closes when the key is cleared
// or changes, and stays open when the key is the same.
void BoardTileGrid::followEditingKey()
{
    const auto &key = m_model.editingKey();
    if (m_popover && (!key || editPopover()->desktop().key != *key)) {
        m_popover->close();
        // Cleared by hand, since closing need not destroy the popover at once, and a pointer still
        // set would stop the new one from opening below.
        m_popover = nullptr;
    }
    if (!key || m_popover)
        return;
    const auto desktop = resultWithKey(*key);
    DesktopTileCard *tile = m_cards.value(*key);
    if (!desktop || !tile)
        return;
    auto *popover = new TileEditPopover(m_catalog, m_model, *desktop, m_shortcuts, window());
    m_popover = popover;
    // Sized before it is moved, as centring it under the tile needs its final width.
    m_popover->adjustSize();
    const QPoint below = tile->mapToGlobal(QPoint(tile->width() / 2, tile->height()));
    m_popover->move(below.x() - m_popover->width() / 2, below.y() + 4);
    m_popover->show();
}

// Runs the menu for one tile and returns when it is closed. The desktop is a copy, so results
// changing under the open menu do not disturb it.
void BoardTileGrid::showMenu(const QString &key, QPoint globalPos)
{
    const std::optional<Desktop> desktop = resultWithKey(key);
    if (!desktop)
        return;
    TileContextMenu::Actions actions;
    actions.onSwitch = [this](const Desktop &chosen) { emit switchRequested(chosen); };
    actions.onLink = [this](const Desktop &chosen, const LinkRequest &request) { emit linkRequested(chosen, request); };
    actions.onDeleteDesktop = [this](const Desktop &chosen) { emit deleteRequested(chosen); };
    actions.canDelete = [this](const Desktop &chosen) { return canDelete(chosen); };
    QMenu menu;
    TileContextMenu::populate(menu, *desktop, m_catalog, m_model, actions);
    // The tiles hold still under an open menu.
    QPointer<BoardTileGrid> self(this);
    emit menuTracking(true);
    runMenu(menu, globalPos);
    // The menu runs while other events are handled, so the grid may be gone by now; a signal is
    // sent only if it still exists.
    if (self)
        emit menuTracking(false);
}

// A new width moves the centred columns, so the slots are worked out again.
void BoardTileGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void BoardTileGrid::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    finishFades();
}

// Scrolling moves the whole grid inside its viewport: the slots stay the same, but the tiles'
// places in the panel do not.
void BoardTileGrid::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    reportFrames();
}

} // namespace vorlune::app

#include "moc_BoardTileGrid.cpp"
