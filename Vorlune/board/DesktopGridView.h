#pragma once

#include "Vorlune/board/LinkRequest.h"
#include "core/catalog/Desktop.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vorlune::app {

class AppState;
class BoardBottomBar;
class BoardDropHeader;
class BoardScopeChips;
class BoardSearchField;
class BoardTileGrid;
class FullSizeTile;
class GlobalShortcuts;
class QuickSwitcherModel;

// The whole content of one Board surface: the search field (or the window-drop
// header), the scope chips, the tiles or the empty state, the foot line, and a
// clear band that keeps the tiles off the bottom edge. A click on the empty
// backdrop closes the Board.
class DesktopGridView : public QWidget {
    Q_OBJECT
public:
    DesktopGridView(AppState &state, QuickSwitcherModel &model, QWidget *parent = nullptr);

    BoardSearchField *searchField() const { return m_search; }
    BoardDropHeader *dropHeader() const { return m_dropHeader; }
    BoardScopeChips *scopeChips() const { return m_chips; }
    BoardTileGrid *tileGrid() const { return m_grid; }
    QScrollArea *tileScroller() const { return m_scroller; }
    QWidget *emptyResults() const { return m_empty; }
    QLabel *footLine() const { return m_foot; }
    QWidget *incomingLinkMarker() const { return m_marker; }
    BoardBottomBar *bottomBar() const { return m_bottomBar; }
    FullSizeTile *fullSizeLayer() const { return m_fullSize; }
    QWidget *settingsButton() const { return m_gear; }
    QWidget *settingsPopover() const { return m_settingsPopover; }
    // The name of this Board's display for the settings popover; "this display" when unknown.
    QString screenName() const;
    // Lets the popovers record shortcuts; none: they show no shortcut rows.
    void setShortcuts(GlobalShortcuts *shortcuts);

    std::function<void(const Desktop &)> onSwitch;
    std::function<void()> onClose;
    std::function<void(const std::optional<QString> &)> onHoverTile;
    std::function<void(const Desktop &)> onDeleteDesktop;
    std::function<void(const Desktop &, const LinkRequest &)> onLink;
    std::function<void(bool)> onMenuTracking;
    std::function<void()> onNewDesktop;
    std::function<void()> onAllSettings;
    std::function<void(const QList<Desktop> &)> onDeleteEmptyDesktops;
    std::function<void(const Desktop &, QPointF)> onDragMoved;
    std::function<bool(const Desktop &, QPointF)> onDragEnded;

    static inline const QString linkHint =
        QStringLiteral("Drag a desktop onto the other screen to link the two, so one name moves both.");

    void refresh();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    AppState &m_state;
    QuickSwitcherModel &m_model;
    BoardSearchField *m_search;
    BoardDropHeader *m_dropHeader;
    BoardScopeChips *m_chips;
    QWidget *m_chipsRow;
    BoardTileGrid *m_grid;
    QScrollArea *m_scroller;
    QWidget *m_empty;
    QLabel *m_foot;
    QWidget *m_marker;
    BoardBottomBar *m_bottomBar;
    FullSizeTile *m_fullSize;
    QWidget *m_gear;
    QPointer<QWidget> m_settingsPopover;
    GlobalShortcuts *m_shortcuts = nullptr;
    void followSettingsOpen();
    void placeBottomBar();
    void placeMarker();
};

} // namespace vorlune::app
