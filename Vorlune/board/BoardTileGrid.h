#pragma once

#include "Vorlune/state/BoardAppearance.h"
#include "Vorlune/board/LinkRequest.h"
#include "Vorlune/widgets/FrameTicker.h"
#include "Vorlune/widgets/Spring.h"
#include "core/catalog/Desktop.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <optional>

class QMenu;

namespace vorlune {
class DesktopCatalog;
}

namespace vorlune::app {

class AppSettings;
class DesktopTileCard;
class GlobalShortcuts;
class BoardModel;
class TileEditPopover;
struct DesktopPreview;
struct TileLook;


// The tiles of one Board surface, one per result in result order, in
// `gridColumns` columns of the appearance's tile width, centred. It keeps the
// hovered tile, reports every tile's frame in window coordinates to the model
// and scrolls the selected tile to the middle of its scroller. When the order of
// the results changes (typing, scope, a drag, desktops added or gone) the tiles
// spring to their new places; the model has the new order at once, so keys act
// on it while the tiles still move. Tiles that come fade in, tiles that go fade
// out where they were; a tile that goes is kept, hidden, until the Board closes,
// so that it comes back already drawn when the query lets it in again.
class BoardTileGrid : public QWidget {
    Q_OBJECT
public:
    BoardTileGrid(DesktopCatalog &catalog, AppSettings &settings, BoardModel &model, QWidget *parent = nullptr);

    BoardAppearance appearance() const;
    double gridWidth() const;
    const std::optional<QString> &hoverKey() const { return m_hoverKey; }
    DesktopTileCard *card(const QString &key) const { return m_cards.value(key); }
    QList<DesktopTileCard *> cardsInOrder() const;

    // Whether the desktop can be deleted from the Board: a regular desktop on a
    // display that keeps at least one other regular desktop.
    bool canDelete(const Desktop &desktop) const;
    // "Also on" followed by the names of the other displays of a linked desktop.
    QString otherDisplayNames(const Desktop &desktop) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // Shows a tile's menu and returns when it closed (the Board's: QMenu::exec).
    std::function<void(QMenu &, QPoint)> runMenu;
    // What is on the desktop with this Space key; none while not known.
    std::function<std::optional<DesktopPreview>(const QString &spaceKey)> preview;
    // The scroll area that holds the grid; the selected tile is scrolled to its middle.
    void setScroller(QScrollArea *scroller) { m_scroller = scroller; }
    // The clock the tiles and the scrolling move by; the system clock until set.
    void setClock(std::shared_ptr<Clock> clock) { m_ticker.setClock(std::move(clock)); }
    bool isAnimating() const { return m_ticker.running(); }
    // Where the tile is going (its place once the motion is over), in grid coordinates.
    std::optional<QRect> targetFrame(const QString &key) const;

    static constexpr double columnSpacing = 20;
    static constexpr double rowSpacing = 26;
    static constexpr double verticalPadding = 10;
    static constexpr Spring::Parameters tileSpring{0.3, 0.86};
    static constexpr double scrollDuration = 0.12;
    static constexpr double ghostScale = 1.04;

    const std::optional<QString> &dragKey() const { return m_dragKey; }
    DesktopTileCard *dragGhost() const { return m_ghost; }
    TileEditPopover *editPopover() const;
    // Lets the edit popover record the desktop's shortcut; none: it shows no shortcut row.
    void setShortcuts(GlobalShortcuts *shortcuts) { m_shortcuts = shortcuts; }
    void tileDragChanged(const Desktop &desktop, QPointF location, QPointF startLocation);
    void tileDragEnded(const Desktop &desktop, QPointF location);

    // Places every tile; tiles still springing keep springing towards their new places.
    void relayout() { place(false); }
    void refreshLooks();
    void reportFrames();

signals:
    void switchRequested(const Desktop &desktop);
    // The pointer entered a tile (its key) or left the tiles (none).
    void tileHovered(const std::optional<QString> &key);
    void deleteRequested(const Desktop &desktop);
    void linkRequested(const Desktop &desktop, const LinkRequest &request);
    // A tile's menu opened (true) or closed (false).
    void menuTracking(bool open);
    // A tile is dragged: the pointer in window coordinates.
    void tileDragMoved(const Desktop &desktop, QPointF point);
    // The drag ended there; whoever takes the drop (the Board of another screen)
    // sets `taken`, and the grid then keeps its order.
    void tileDropped(const Desktop &desktop, QPointF point, bool *taken);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void rebuild();
    // Sets every tile's target; `animate` springs the tiles already shown there.
    void place(bool animate);
    bool frame();
    void fadeTile(const QString &key, DesktopTileCard *tile, double to);
    void finishFades();
    void scrollToSelection();
    std::optional<int> scrollTarget() const;
    void hover(const Desktop &desktop, bool inside);
    void showMenu(const QString &key, QPoint globalPos);
    void placeGhost();
    void followEditingKey();
    std::optional<Desktop> resultWithKey(const QString &key) const;
    TileLook lookFor(const Desktop &desktop, int index) const;
    QSizeF cellSize() const;

    DesktopCatalog &m_catalog;
    AppSettings &m_settings;
    BoardModel &m_model;
    QHash<QString, DesktopTileCard *> m_cards;
    QStringList m_order;
    std::optional<QString> m_hoverKey;
    // The drag under way.
    std::optional<QString> m_dragKey;
    QPointF m_pointer;
    QPointF m_grabOffset;
    QPointF m_gridToWindow;
    QList<std::pair<QString, QRectF>> m_slots;
    QStringList m_startOrder;
    DesktopTileCard *m_ghost;
    QPointer<QWidget> m_popover;
    GlobalShortcuts *m_shortcuts = nullptr;
    QPointer<QScrollArea> m_scroller;
    QHash<QString, Spring> m_springs;
    QHash<QString, QRect> m_targets;
    // Tiles gone from the results: fading out where they were, then hidden.
    QHash<QString, DesktopTileCard *> m_departed;
    // Fades under way, by key: of tiles coming or going, and of "Link with" badges.
    QHash<QString, Spring> m_fades;
    QHash<QString, Spring> m_badgeFades;
    // The scroll under way: from `from` at `start` towards the selected tile's middle.
    struct Scroll {
        QString key;
        int from = 0;
        double start = 0;
    };
    std::optional<Scroll> m_scroll;
    FrameTicker m_ticker;
};

} // namespace vorlune::app
