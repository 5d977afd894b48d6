#pragma once

#include "Vorlune/board/BoardServices.h"
#include "Vorlune/board/LinkRequest.h"
#include "core/catalog/Desktop.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vorlune {
class WindowSource;
} // namespace vorlune

namespace vorlune::app {

class ApplicationLookup;
class DesktopWindowsModel;
class WindowPictureBanner;
class BoardBottomBar;
class BoardDropHeader;
class BoardScopeChips;
class BoardSearchField;
class BoardTileGrid;
class FullSizeTile;
class GlobalShortcuts;
class BoardModel;

// The whole content of one Board surface: the search field (or the window-drop
// header), the scope chips, the tiles or the empty state, the foot line, and a
// clear band that keeps the tiles off the bottom edge. A click on the empty
// backdrop closes the Board.
class DesktopGridView : public QWidget {
    Q_OBJECT
public:
    DesktopGridView(BoardServices services, BoardModel &model, QWidget *parent = nullptr);
    ~DesktopGridView() override;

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
    DesktopWindowsModel &windows() const { return *m_windows; }
    WindowPictureBanner *pictureBanner() const { return m_banner; }
    // Reads what is on each desktop again, for the screen this Board covers; a
    // Board not `shown` gets the pictures that are cheap to make (DesktopWindowsModel).
    void refreshPreviews(const QRectF &screenFrame, double scale, bool shown = true);
    QWidget *settingsButton() const { return m_gear; }
    QWidget *settingsPopover() const { return m_settingsPopover; }
    // The name of this Board's display for the settings popover; "this display" when unknown.
    QString screenName() const;
    // Lets the popovers record shortcuts; none: they show no shortcut rows.
    void setShortcuts(GlobalShortcuts *shortcuts);

    static inline const QString linkHint =
        QStringLiteral("Drag a desktop onto the other screen to link the two, so one name moves both.");

    void refresh();

signals:
    // What the tiles, the bottom bar and the popovers ask of the Board's owner;
    // points are in window coordinates.
    void switchRequested(const Desktop &desktop);
    // A click on the empty backdrop.
    void closeRequested();
    void tileHovered(const std::optional<QString> &key);
    void deleteRequested(const Desktop &desktop);
    void linkRequested(const Desktop &desktop, const LinkRequest &request);
    void menuTracking(bool open);
    void newDesktopRequested();
    void allSettingsRequested();
    void deleteEmptyDesktopsRequested(const QList<Desktop> &desktops);
    void tileDragMoved(const Desktop &desktop, QPointF point);
    void tileDropped(const Desktop &desktop, QPointF point, bool *taken);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    BoardServices m_services;
    BoardModel &m_model;
    std::unique_ptr<WindowSource> m_windowSource;
    std::unique_ptr<ApplicationLookup> m_applications;
    std::unique_ptr<DesktopWindowsModel> m_windows;
    bool m_iconRefreshQueued = false;
    WindowPictureBanner *m_banner;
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
    // Where the last previews were made, to make them again when pictures are turned
    // on or an icon read later arrives.
    std::optional<std::pair<QRectF, double>> m_previewsMadeFor;
    void followSettingsOpen();
    void placeBottomBar();
    // Keeps the bottom bar, the gear, the full-size tile and the link marker above the rest.
    void stackOverlays();
    void placeMarker();
};

} // namespace vorlune::app
