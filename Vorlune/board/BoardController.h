#pragma once

#include "Vorlune/board/BoardServices.h"
#include "Vorlune/board/LinkRequest.h"
#include "core/catalog/Desktop.h"
#include "core/spaces/DisplaySource.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QScreen;
class QTimer;

namespace vorlune::app {

class BoardDeletePrompt;
class BoardDesktopOperations;
class BoardKeyCommands;
class BoardNewDesktopPrompt;
class BoardSurface;
class DesktopLinker;
class GlobalShortcuts;

// The owner of the Board: one surface per screen it shows on, built ahead of
// time by prewarm(), shown by open() on the pointer's screen or on every screen,
// closed by close(). The windows' changes are taken into the surfaces once they
// come to rest: into those shown, and while the Board is closed into the prepared
// ones, so that open() finds them ready.
// While the Board is open the key surface's keys go to the Board's key commands
// and the catalog refreshes itself. Main thread only.
class BoardController : public QObject {
    Q_OBJECT
public:
    BoardController(BoardServices services, DisplaySource &displays, QObject *parent = nullptr);
    ~BoardController() override;

    void prewarm();
    // While a prompt of the Board waits for its answer, brings it forward instead.
    void open();
    void close();
    // Screens came or went: an open Board leaves the screens that are gone and
    // follows the others to their new frames; it closes when no screen is left.
    void followScreens();
    bool isVisible() const;
    BoardSurface *activeSurface() const;
    // How the user opens the Board, for the menu; a shortcut another program holds
    // is said to be unavailable.
    QString boardShortcutDescription() const;
    // Lets the Board's popovers record shortcuts and tell which ones another program holds.
    void setShortcuts(GlobalShortcuts *shortcuts);

    // ---- the Board as the drop target of a dragged window ----
    void openForWindowDrag(const QString &displayUuid);
    void updateDropTarget(QPointF global);
    std::optional<Desktop> takeSelectionAndClose();

    // ---- menus open over the Board hold its results still ----
    void menuTrackingBegan();
    void menuTrackingEnded();

    const QList<BoardSurface *> &surfaces() const { return m_surfaces; }
    BoardKeyCommands &keyCommands() const { return *m_keys; }

    // Run by the hotkey manager right after it closed a visible Board.
    std::function<void()> onClosedByHotkey;
    // Deleting from the Board asks first, then runs through `operations`; without
    // them a delete request goes to `onDeleteDesktop` (none: it is dropped).
    void setDesktopOperations(BoardDesktopOperations *operations);
    BoardDeletePrompt *deletePrompt() const { return m_deletePrompt.get(); }
    BoardNewDesktopPrompt *newDesktopPrompt() const { return m_newDesktopPrompt.get(); }
    std::function<void(const Desktop &, BoardSurface &)> onDeleteDesktop;
    // A link request from a tile's menu: link, link with a new desktop, or unlink.
    void handleLinkRequest(const Desktop &desktop, const LinkRequest &request, BoardSurface *surface);
    DesktopLinker &linker() const { return *m_linker; }
    // Follows a committed Board order with the window manager's own order, when
    // the user asked for that; one job at a time, never during a deletion.
    void reorderInOverview(const QList<DisplayId> &displays);
    bool isReordering() const;

    // A tile dragged from `source` over the Board of another screen, and dropped there.
    void dragAcross(const Desktop &desktop, QPointF global, BoardSurface *source);
    bool dragAcrossEnded(const Desktop &desktop, QPointF global, BoardSurface *source);
    BoardSurface *surfaceAtGlobal(QPointF global, const BoardSurface *excluding) const;
    // Opens the settings window on its Board pane; the Board closes first.
    std::function<void()> openSettingsWindow;
    // None: Toast::show.
    std::function<void(const QString &text, double seconds)> showToast;
    // A one-button alert on a screen; none: a message box.
    std::function<void(const QString &message, const QString &informativeText, QScreen *screen)> showAlert;

    static constexpr std::chrono::milliseconds periodicRefresh{2000};
    // How long after a reorder the window manager may still take the keyboard
    // for the change of the current desktop that the reorder made.
    static constexpr std::chrono::milliseconds reorderKeyGrace{2000};
    static constexpr double dropSnapshotMaxAge = 2.0;

signals:
    void shown();
    // Opened as the drop target of a window being carried.
    void shownAsDropTarget();
    // Only after a visible Board closed.
    void closed();
    // A switch started from the Board landed.
    void switchedFromBoard(const Desktop &desktop);

private:
    void syncSurfaces(const QList<ScreenInfo> &screens);
    std::optional<DisplayId> boardDisplay(const std::optional<QString> &uuid) const;
    std::optional<QString> uuidOf(const ScreenInfo &screen) const;
    BoardSurface *makeSurface(const ScreenInfo &screen);
    void prepare(BoardSurface &surface, bool fixScope);
    void installKeyMonitor();
    void removeKeyMonitor();
    QList<BoardSurface *> dropSurfaces() const;
    bool handleKey(const QKeyEvent &event, BoardSurface *receiver);
    void switchFromBoard(const Desktop &desktop);
    void requestDelete(const Desktop &desktop, BoardSurface *surface);
    void toast(const QString &text, double seconds) const;
    void showAddDesktopFailure(const std::optional<QString> &error, QScreen *screen) const;
    // The Board lost the keyboard: it closes, unless the window manager took it
    // for the Board's own reorder.
    void keyResigned(BoardSurface *surface);
    // Gives the keyboard back to the Board once the window manager took it for a reorder.
    void takeKeyBack();
    // Takes the windows' changes into the surfaces, once they came to rest.
    void followWindows();

    BoardServices m_services;
    DisplaySource &m_displays;
    std::unique_ptr<BoardKeyCommands> m_keys;
    std::unique_ptr<BoardDeletePrompt> m_deletePrompt;
    std::unique_ptr<BoardNewDesktopPrompt> m_newDesktopPrompt;
    std::unique_ptr<DesktopLinker> m_linker;
    QList<BoardSurface *> m_surfaces;
    bool m_keyMonitor = false;
    QTimer *m_reorderGrace; // runs for reorderKeyGrace after a reorder
    QMetaObject::Connection m_reorderEnded;
    BoardDesktopOperations *m_operations = nullptr;
    GlobalShortcuts *m_shortcuts = nullptr;
};

} // namespace vorlune::app
