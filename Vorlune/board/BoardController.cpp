/*
 * Keeps one surface per wanted screen and carries what they report (keys, switches, drags, link
 * and delete requests) to the helpers that act on it. syncSurfaces settles which surfaces exist
 * and prepare fills each one, before open shows them for the keyboard or openForWindowDrag shows
 * them as drop targets. Whether the Board is open is not stored: isVisible asks the surfaces in
 * m_surfaces, so that list must still hold them when close runs. The prompts, the reorder and the
 * linker's full abilities depend on setDesktopOperations, which may be given null.
 */
#include "Vorlune/board/BoardController.h"

#include "Vorlune/board/DesktopGridView.h"
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/board/BoardDeletePrompt.h"
#include "Vorlune/board/BoardDesktopOperations.h"
#include "Vorlune/board/BoardKeyCommands.h"
#include "Vorlune/board/BoardNewDesktopPrompt.h"
#include "Vorlune/board/BoardSurface.h"
#include "Vorlune/board/BoardSurfaceRules.h"
#include "Vorlune/board/BoardTileGrid.h"
#include "Vorlune/board/DesktopLinker.h"
#include "Vorlune/board/TileContextMenu.h"
#include "Vorlune/widgets/Alerts.h"
#include "Vorlune/widgets/Toast.h"
#include "Vorlune/widgets/WindowActivation.h"
#include "Vorlune/state/SystemLog.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/spaces/DisplayHelpers.h"
#include "core/spaces/LiveSpaceProvider.h"
#include "core/spaces/Space.h"
#include "core/switching/AsyncTask.h"

#include "core/spaces/WindowPictureSource.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QScreen>

namespace vorlune::app {

BoardController::BoardController(BoardServices services, DisplaySource &displays, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_displays(displays)
    , m_keys(std::make_unique<BoardKeyCommands>(m_services.catalog, m_services.switchTo))
    , m_linker(std::make_unique<DesktopLinker>(m_services.catalog, m_services.settings, nullptr))
    , m_reorderGrace(new QTimer(this))
{
    // The grace runs from the end of a reorder. While it is active, keyResigned treats a lost
    // keyboard as the reorder's doing, and when it runs out the keyboard is taken back once more
    // if the Board still shows.
    m_reorderGrace->setSingleShot(true);
    m_reorderGrace->setInterval(reorderKeyGrace);
    connect(m_reorderGrace, &QTimer::timeout, this, [this] {
        if (isVisible())
            takeKeyBack();
    });
    // The helpers keep these callbacks as stored functions, which Qt does not disconnect when the
    // controller goes. The QPointer turns null then, so each callback tests it before use.
    QPointer<BoardController> self(this);
    m_linker->showToast = [self](const QString &text, double seconds) {
        if (self)
            self->toast(text, seconds);
    };
    m_keys->close = [self] {
        if (self)
            self->close();
    };
    connect(m_keys.get(), &BoardKeyCommands::switchedFromBoard, this, &BoardController::switchedFromBoard);
    // The prompt is looked up when the key is pressed, not now: m_newDesktopPrompt is made later,
    // in setDesktopOperations, and can be reset there. Without one the key does nothing here.
    m_keys->promptNewDesktop = [self](BoardModel &model, QScreen *screen) {
        if (self && self->m_newDesktopPrompt)
            self->m_newDesktopPrompt->askForNewDesktop(model, screen);
    };
    m_keys->confirmDelete = [self](const Desktop &desktop, QScreen *) {
        if (self)
            self->requestDelete(desktop, self->activeSurface());
    };
    if (WindowPictureSource *pictures = m_services.windowPictures) {
        // Told on the picture source's thread, once the windows came to rest.
        pictures->watchWindows([self] {
            // The call is queued on the application object, so the picture thread never
            // dereferences the controller. self is tested inside the queued call, in the
            // application's thread, because the controller may be gone by the time it runs.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self] {
                    if (self)
                        self->followWindows();
                },
                Qt::QueuedConnection);
        });
    }
}

BoardController::~BoardController()
{
    // An empty callback replaces the one from the constructor, so the picture source, which may
    // outlive the controller, no longer holds it.
    if (m_services.windowPictures)
        m_services.windowPictures->watchWindows({});
    removeKeyMonitor();
    // The surfaces are made without a parent, so this list owns them and has to delete them.
    qDeleteAll(m_surfaces);
}

std::optional<QString> BoardController::uuidOf(const ScreenInfo &screen) const
{
    return m_services.displayHelpers.uuidOf(screen);
}

// Turns a screen's uuid into the display the catalog files its desktops under. Without a uuid the
// first display of the catalog stands in, or none if the catalog is empty. Without a snapshot the
// uuid is taken as it is; with one, the snapshot decides which display it really counts as.
std::optional<DisplayId> BoardController::boardDisplay(const std::optional<QString> &uuid) const
{
    const DesktopCatalog &catalog = m_services.catalog;
    if (!uuid) {
        if (catalog.displays().isEmpty())
            return std::nullopt;
        return catalog.displays().first().display;
    }
    if (!catalog.snapshot())
        return DisplayId{*uuid};
    return catalog.snapshot()->effectiveDisplay(DisplayId{*uuid});
}

// Makes m_surfaces match the given screens, one surface each and in the same order. Surfaces are
// kept only when the uuids agree in number and order: [A, B] against [A, B] reuses both, while [B,
// A] or [A] rebuilds the whole list. Rebuilt surfaces are unprepared, so callers run prepare next.
void BoardController::syncSurfaces(const QList<ScreenInfo> &screens)
{
    QList<std::optional<QString>> wanted;
    for (const ScreenInfo &screen : screens)
        wanted.append(uuidOf(screen));
    QList<std::optional<QString>> present;
    for (const BoardSurface *surface : std::as_const(m_surfaces))
        present.append(surface->displayUuid());
    if (wanted == present) {
        // The same uuid may come with a new frame, so each surface still gets the fresh screen.
        // Pairing by index holds because the two uuid lists were just found equal.
        for (int i = 0; i < m_surfaces.size(); ++i)
            m_surfaces[i]->setScreen(screens[i]);
        return;
    }
    // deleteLater keeps the old surfaces alive until control is back in the event loop, so a
    // handler of theirs that is still running does not lose its object. They are hidden at once,
    // since they leave the list below and close would no longer reach them.
    for (BoardSurface *surface : std::as_const(m_surfaces)) {
        surface->hide();
        surface->model().setDropMode(false);
        surface->deleteLater();
    }
    m_surfaces.clear();
    for (const ScreenInfo &screen : screens)
        m_surfaces.append(makeSurface(screen));
}

// Makes a surface and wires its signals; it is neither prepared nor shown yet. Most handlers
// capture the surface they belong to, so that prompts appear on its screen and drags know where
// they started.
BoardSurface *BoardController::makeSurface(const ScreenInfo &screen)
{
    auto *surface = new BoardSurface(m_services, screen, uuidOf(screen));
    DesktopGridView &view = surface->gridView();
    view.setShortcuts(m_shortcuts);
    view.tileGrid()->runMenu = [](QMenu &menu, QPoint at) { menu.exec(at); };
    connect(&view, &DesktopGridView::switchRequested, this, [this](const Desktop &desktop) {
        close();
        switchFromBoard(desktop);
    });
    connect(&view, &DesktopGridView::closeRequested, this, &BoardController::close);
    // Hovering a tile on one screen highlights the same key on the other visible surfaces, and
    // leaving it (no key) clears them. The comparison spares a model that already has that key
    // another change.
    connect(&view, &DesktopGridView::tileHovered, this, [this, surface](const std::optional<QString> &key) {
        for (BoardSurface *other : std::as_const(m_surfaces)) {
            if (other != surface && other->isVisible() && other->model().highlightKey() != key)
                other->model().setHighlightKey(key);
        }
    });
    connect(&view, &DesktopGridView::deleteRequested, this,
            [this, surface](const Desktop &desktop) { requestDelete(desktop, surface); });
    connect(&view, &DesktopGridView::linkRequested, this,
            [this, surface](const Desktop &desktop, const LinkRequest &request) {
                handleLinkRequest(desktop, request, surface);
            });
    // Handled a turn later, so a menu that opens and closes at once still logs both in order.
    // The catalog takes in the saved order on its next turn; the desktops' new order is read after that.
    connect(&surface->model(), &BoardModel::orderCommitted, this,
            &BoardController::reorderInOverview, Qt::QueuedConnection);
    connect(&view, &DesktopGridView::allSettingsRequested, this, [this] {
        close();
        if (openSettingsWindow)
            openSettingsWindow();
    });
    connect(&view, &DesktopGridView::newDesktopRequested, this, [this, surface] {
        if (m_newDesktopPrompt)
            m_newDesktopPrompt->askForNewDesktop(surface->model(), surface->qtScreen());
    });
    connect(&view, &DesktopGridView::deleteEmptyDesktopsRequested, this,
            [this, surface](const QList<Desktop> &desktops) {
                if (m_deletePrompt)
                    m_deletePrompt->confirmDeleteEmptyDesktops(desktops, surface->qtScreen());
            });
    connect(&view, &DesktopGridView::tileDragMoved, this, [this, surface](const Desktop &desktop, QPointF point) {
        dragAcross(desktop, surface->globalPoint(point), surface);
    });
    // The answer goes back through the taken pointer, so this connection has to stay direct:
    // queued, it would write after the sender's variable may be gone.
    connect(&view, &DesktopGridView::tileDropped, this,
            [this, surface](const Desktop &desktop, QPointF point, bool *taken) {
                *taken = dragAcrossEnded(desktop, surface->globalPoint(point), surface);
            });
    connect(&view, &DesktopGridView::menuTracking, this, [this](bool open) {
        if (open)
            menuTrackingBegan();
        else
            menuTrackingEnded();
    }, Qt::QueuedConnection);
    QPointer<BoardController> self(this);
    // The receiver is a QPointer because the surface may be deleted before the panel's last key
    // arrives; handleKey accepts null and falls back to the active surface.
    surface->panel().onKey = [self, receiver = QPointer<BoardSurface>(surface)](const QKeyEvent &event) {
        return self && self->handleKey(event, receiver.data());
    };
    connect(&surface->panel(), &KeyPanel::resignedKey, this, [this, surface] { keyResigned(surface); });
    return surface;
}

// Decides what a lost keyboard means. Outside a reorder the Board closes; during one, or in the
// grace after it, the keyboard is fetched back instead. Both ways hand the same two tests to
// closeAfterFocusLoss, whether the Board still shows and whether one of its surfaces has the
// keyboard, so a move from one surface to another can be told from a real loss.
void BoardController::keyResigned(BoardSurface *surface)
{
    // A surface whose screen is gone gives up the keyboard to one that stays.
    if (!m_surfaces.contains(surface))
        return;
    QPointer<BoardController> self(this);
    const auto anySurfaceIsKey = [self] {
        for (BoardSurface *surface : std::as_const(self->m_surfaces)) {
            if (surface->isVisible() && surface->panel().isKey())
                return true;
        }
        return false;
    };
    // A reorder that moves the current desktop has the window manager show
    // another desktop, which may give the keyboard to a window there: the Board
    // stays, as it does for a reorder that leaves the current desktop alone.
    if (isReordering() || m_reorderGrace->isActive()) {
        SystemLog::write(QStringLiteral("Vorlune Board: the keyboard went during a reorder; taken back"));
        BoardSurfaceRules::closeAfterFocusLoss(
            this, [self] { return self && self->isVisible(); }, anySurfaceIsKey, [self] { self->takeKeyBack(); });
        return;
    }
    BoardSurfaceRules::closeAfterFocusLoss(
        this, [self] { return self && self->isVisible(); }, anySurfaceIsKey, [self] { self->close(); });
}

// Does nothing when a visible surface already has the keyboard, since activeSurface prefers that
// one. A surface in drop mode is left alone: it is up for a window drag, not for typing.
void BoardController::takeKeyBack()
{
    BoardSurface *key = activeSurface();
    if (key && !key->panel().isKey() && !key->model().dropMode())
        key->show(true);
}

// Readies a surface for showing: the model learns its display and screen first, then drops what
// the last showing left behind, and the previews are refreshed last, on the settled state. An
// unknown display is passed on as a default DisplayId.
void BoardController::prepare(BoardSurface &surface, bool fixScope)
{
    const auto display = boardDisplay(surface.displayUuid());
    const BoardScreen screen{surface.displayUuid(), double(surface.screen().frame.width())};
    surface.model().prepare(display.value_or(DisplayId{}), screen, fixScope);
    surface.model().reset();
    surface.refreshPreviews();
}

void BoardController::followWindows()
{
    // An open Board shows the windows as they are now: its counts, its tiles and
    // the empty desktops it offers to delete.
    if (isVisible()) {
        for (BoardSurface *surface : std::as_const(m_surfaces)) {
            if (surface->isVisible())
                surface->refreshPreviews();
        }
        return;
    }
    // While the Board is closed the kept surfaces still renew their previews, so the next open
    // starts from recent ones. A surface without a QScreen is taken to have a pixel ratio of 1.
    for (BoardSurface *surface : std::as_const(m_surfaces)) {
        const QScreen *qtScreen = surface->qtScreen();
        surface->gridView().refreshPreviews(QRectF(surface->screen().frame),
                                            qtScreen ? qtScreen->devicePixelRatio() : 1.0, false);
    }
}

// Does the slow part of opening ahead of time, for all screens whatever the display setting says.
// open can reuse these surfaces when it wants the same uuids in the same order; otherwise
// syncSurfaces builds new ones.
void BoardController::prewarm()
{
    // An open Board is warm already; preparing it again would reset what the user typed.
    if (isVisible())
        return;
    syncSurfaces(m_displays.screens());
    for (BoardSurface *surface : std::as_const(m_surfaces)) {
        prepare(*surface, false);
        surface->layOut();
        // The window, and what its first frame draws (styles, fonts, icons), are
        // made now rather than on the user's key.
        QWidget &panel = surface->panel();
        // Asking for the window id makes Qt create the native window now, without showing it.
        panel.winId();
        const QScreen *qtScreen = surface->qtScreen();
        const double scale = qtScreen ? qtScreen->devicePixelRatio() : 1.0;
        // The image is sized in device pixels but painted in logical ones: a panel of 1000 by 600
        // at scale 2 gets a 2000 by 1200 image, and the ratio set on it makes the panel fill it.
        // The picture is thrown away; drawing it is the point.
        QImage scratch(panel.size() * scale, QImage::Format_ARGB32_Premultiplied);
        scratch.setDevicePixelRatio(scale);
        scratch.fill(Qt::transparent);
        panel.render(&scratch);
    }
}

// Shows the Board for the keyboard. The catalog is refreshed before the surfaces are prepared, so
// that they start from current desktops. With the every-display setting each screen gets a
// surface; without it, just the one under the pointer.
void BoardController::open()
{
    // A prompt waits for its answer: the Board would take no key meanwhile, so the
    // prompt comes back instead, wherever it was.
    if (bringBackWaitingQuestion()) {
        SystemLog::write(QStringLiteral("Vorlune Board: a prompt waits for an answer; brought back"));
        return;
    }
    m_services.catalog.refresh();
    const auto pointerScreen = m_services.displayHelpers.screenUnderMouse();
    const QList<ScreenInfo> all = m_displays.screens();
    const bool everyDisplay = m_services.settings.boardOnEveryDisplay();
    QList<ScreenInfo> screens;
    bool fixScope = false;
    if (everyDisplay) {
        screens = all;
        // The scope is fixed only when several surfaces show together: two screens give true, a
        // single screen gives false even with the every-display setting on.
        fixScope = screens.size() > 1;
    } else if (pointerScreen) {
        screens = {*pointerScreen};
    }
    syncSurfaces(screens);
    for (BoardSurface *surface : std::as_const(m_surfaces))
        prepare(*surface, fixScope);

    // The keyboard goes to the surface under the pointer, found by uuid; if none matches, the
    // first surface takes it.
    const std::optional<QString> pointerUuid = pointerScreen ? uuidOf(*pointerScreen) : std::nullopt;
    BoardSurface *key = nullptr;
    for (BoardSurface *surface : std::as_const(m_surfaces)) {
        if (surface->displayUuid() == pointerUuid) {
            key = surface;
            break;
        }
    }
    if (!key && !m_surfaces.isEmpty())
        key = m_surfaces.first();

    SystemLog::write(QStringLiteral("Vorlune Board: open on %1 of %2 screens (every display: %3), key on %4")
                         .arg(m_surfaces.size())
                         .arg(all.size())
                         .arg(everyDisplay ? 1 : 0)
                         .arg(pointerScreen ? shortUuid(pointerUuid) : QStringLiteral("none")));

    // The surfaces without the keyboard are shown first and the key surface last, so that none of
    // the others comes up after it.
    for (BoardSurface *surface : std::as_const(m_surfaces)) {
        if (surface != key)
            surface->show(false);
    }
    if (key)
        key->show(true);
    installKeyMonitor();
    m_services.catalog.startPeriodicRefresh(true, periodicRefresh, QStringLiteral("Board"));
    emit shown();
}

// Adapts an open Board to changed screens: surfaces whose screen remains get its new frame and are
// laid out again, the rest are removed. A screen that was added gets no surface here; that happens
// at the next open.
void BoardController::followScreens()
{
    if (!isVisible())
        return; // the next open reads the screens afresh
    const QList<ScreenInfo> all = m_displays.screens();
    // Read before anything is removed, because afterwards activeSurface can no longer tell whether
    // the keyboard was on the Board.
    const bool hadKey = activeSurface() && activeSurface()->panel().isKey();
    QList<BoardSurface *> gone;
    for (BoardSurface *surface : std::as_const(m_surfaces)) {
        const auto screen = std::find_if(all.begin(), all.end(), [&](const ScreenInfo &s) {
            return uuidOf(s) == surface->displayUuid();
        });
        if (screen == all.end()) {
            gone.append(surface);
            continue;
        }
        surface->setScreen(*screen);
        if (surface->isVisible())
            surface->layOut();
    }
    // close has to run while the surfaces are still listed. It emits closed only if it finds a
    // visible one, and with the list already emptied it would find none.
    if (gone.size() == m_surfaces.size())
        close();
    for (BoardSurface *surface : std::as_const(gone)) {
        SystemLog::write(QStringLiteral("Vorlune Board: screen %1 is gone").arg(shortUuid(surface->displayUuid())));
        // Taken out of the list before it is hidden: hiding may cost the panel the keyboard, and
        // keyResigned ignores a surface that is not listed. The other way round, losing one screen
        // could close the Board on those that stay.
        m_surfaces.removeOne(surface);
        surface->hide();
        surface->model().setDropMode(false);
        surface->deleteLater();
    }
    // The keyboard went with a surface that is gone: it moves to one that stays.
    BoardSurface *key = activeSurface();
    if (hadKey && key && !key->panel().isKey() && !key->model().dropMode())
        key->show(true);
}

// Hides the surfaces but keeps them for reuse, and clears what belongs to a single showing: drop
// mode, the incoming link and the highlight. It may be called on a closed Board; the clearing then
// runs again, but closed is not emitted.
void BoardController::close()
{
    // Asked before the loop hides the surfaces, since isVisible would answer false after it.
    const bool wasVisible = isVisible();
    removeKeyMonitor();
    for (BoardSurface *surface : std::as_const(m_surfaces)) {
        surface->hide();
        BoardModel &model = surface->model();
        model.setDropMode(false);
        model.setIncomingLink(std::nullopt);
        model.setHighlightKey(std::nullopt);
    }
    m_services.catalog.startPeriodicRefresh(false, periodicRefresh, QStringLiteral("Board"));
    if (wasVisible)
        emit closed();
}

bool BoardController::isVisible() const
{
    return std::any_of(m_surfaces.begin(), m_surfaces.end(), [](const BoardSurface *s) { return s->isVisible(); });
}

// The visible surface that has the keyboard, else the first visible one, else null. The second
// step matters between the loss of the keyboard and its return, when no panel has it but callers
// still need a surface.
BoardSurface *BoardController::activeSurface() const
{
    for (BoardSurface *surface : m_surfaces) {
        if (surface->isVisible() && surface->panel().isKey())
            return surface;
    }
    for (BoardSurface *surface : m_surfaces) {
        if (surface->isVisible())
            return surface;
    }
    return nullptr;
}

QString BoardController::boardShortcutDescription() const
{
    return BoardSurfaceRules::shortcutDescription(m_services.settings, m_shortcuts);
}

void BoardController::setShortcuts(GlobalShortcuts *shortcuts)
{
    // Kept as well as passed on, because makeSurface gives it to surfaces built later.
    m_shortcuts = shortcuts;
    for (BoardSurface *surface : std::as_const(m_surfaces))
        surface->gridView().setShortcuts(shortcuts);
}

// Shows the Board as a target for a dragged window. Unlike open it installs no key monitor and
// starts no periodic refresh.
void BoardController::openForWindowDrag(const QString &displayUuid)
{
    DesktopCatalog &catalog = m_services.catalog;
    const auto &snapshot = catalog.snapshot();
    // A drag should not wait for a refresh it can do without, so a recent snapshot is used as it
    // is. The limit is in seconds and the age in milliseconds: with a limit of 0.5, a snapshot 499
    // ms old is kept and one 500 ms old is refreshed.
    if (!snapshot || snapshot->takenAt.msecsTo(QDateTime::currentDateTimeUtc()) >= qint64(dropSnapshotMaxAge * 1000))
        catalog.refresh();
    DisplayHelpers &helpers = m_services.displayHelpers;
    auto dragScreen = helpers.screenForDisplayUuid(displayUuid);
    if (!dragScreen)
        dragScreen = helpers.screenUnderMouse();
    QList<ScreenInfo> screens;
    if (m_services.settings.boardOnEveryDisplay())
        screens = m_displays.screens();
    else if (dragScreen)
        screens = {*dragScreen};
    syncSurfaces(screens);
    // The reordering is done on a copy, because syncSurfaces compares m_surfaces with the screens
    // by position. The drag's own screen moves to the front and the others keep their order: with
    // the drag on C, [A, B, C] is shown as C, A, B.
    QList<BoardSurface *> ordered = m_surfaces;
    std::stable_partition(ordered.begin(), ordered.end(),
                          [&](const BoardSurface *s) { return dragScreen && s->screen() == *dragScreen; });
    for (BoardSurface *surface : std::as_const(ordered)) {
        prepare(*surface, screens.size() > 1);
        surface->showAsDropTarget();
    }
    emit shownAsDropTarget();
}

QList<BoardSurface *> BoardController::dropSurfaces() const
{
    QList<BoardSurface *> found;
    for (BoardSurface *surface : m_surfaces) {
        if (surface->isVisible() && surface->model().dropMode())
            found.append(surface);
    }
    return found;
}

// Follows the pointer during a window drag. The surface under it updates its highlight; the others
// drop their selection, so a tile on a screen the pointer has left cannot be picked by
// takeSelectionAndClose.
void BoardController::updateDropTarget(QPointF global)
{
    for (BoardSurface *surface : dropSurfaces()) {
        if (QRectF(surface->panelFrame()).contains(global))
            surface->updateDropHighlight(global);
        else if (surface->model().selectedKey())
            surface->model().setSelectedKey(std::nullopt);
    }
}

// Ends a window drag and returns the desktop selected on the first surface that has one. With no
// drop surface up it returns none and closes nothing, so a Board opened for the keyboard stays.
std::optional<Desktop> BoardController::takeSelectionAndClose()
{
    const QList<BoardSurface *> drops = dropSurfaces();
    if (drops.isEmpty())
        return std::nullopt;
    std::optional<Desktop> chosen;
    for (BoardSurface *surface : drops) {
        if (const auto desktop = surface->model().selectedDesktop()) {
            chosen = desktop;
            break;
        }
    }
    // The selection is copied out before this, because close ends drop mode and hides the
    // surfaces.
    close();
    return chosen;
}

void BoardController::menuTrackingBegan()
{
    const bool visible = isVisible();
    SystemLog::write(QStringLiteral("Vorlune menu tracking began (board visible: %1)").arg(visible ? 1 : 0));
    if (!visible)
        return;
    // The flag marks a menu as open so that a model can put off its recompute; menuTrackingEnded
    // makes up for it.
    for (BoardSurface *surface : std::as_const(m_surfaces))
        surface->model().menuTracking = true;
}

void BoardController::menuTrackingEnded()
{
    SystemLog::write(QStringLiteral("Vorlune menu tracking ended (board visible: %1)").arg(isVisible() ? 1 : 0));
    // Visibility is not asked here: the Board may have closed while the menu was up, and a flag
    // left set would carry over to the next showing. Only models that were flagged are touched,
    // and each runs at most one recompute however many were put off.
    for (BoardSurface *surface : std::as_const(m_surfaces)) {
        BoardModel &model = surface->model();
        if (!model.menuTracking)
            continue;
        model.menuTracking = false;
        if (model.recomputeDeferred) {
            model.recomputeDeferred = false;
            model.recompute();
        }
    }
}

void BoardController::switchFromBoard(const Desktop &desktop)
{
    m_keys->switchFromBoard(desktop);
}

// Swaps everything that depends on the operations, and may be called again. The prompts hold a
// reference to the old operations, so they go first. With null the linker is still rebuilt, but
// there are no prompts, and requestDelete falls back to onDeleteDesktop.
void BoardController::setDesktopOperations(BoardDesktopOperations *operations)
{
    m_deletePrompt.reset();
    m_newDesktopPrompt.reset();
    // Without this a second call would leave the previous operations still starting the grace
    // timer.
    disconnect(m_reorderEnded);
    m_operations = operations;
    m_linker = std::make_unique<DesktopLinker>(m_services.catalog, m_services.settings, operations);
    QPointer<BoardController> guard(this);
    // The linker is a new object, so the toast callback set in the constructor went with the old
    // one and must be set again.
    m_linker->showToast = [guard](const QString &text, double seconds) {
        if (guard)
            guard->toast(text, seconds);
    };
    if (!operations)
        return;
    m_newDesktopPrompt = std::make_unique<BoardNewDesktopPrompt>(m_services.catalog, *operations);
    m_deletePrompt = std::make_unique<BoardDeletePrompt>(m_services.catalog, *operations);
    QPointer<BoardController> self(this);
    m_deletePrompt->closeBoard = [self] {
        if (self)
            self->close();
    };
    m_newDesktopPrompt->closeBoard = m_deletePrompt->closeBoard;
    m_reorderEnded = connect(operations, &BoardDesktopOperations::reorderEnded, this, [this] {
        // The window manager may take the keyboard a while after the desktops moved.
        m_reorderGrace->start();
        if (isVisible())
            takeKeyBack();
    });
    const auto preparePrompt = [self](QWidget &prompt) {
        if (self && self->m_services.preparePrompt)
            self->m_services.preparePrompt(prompt);
    };
    m_deletePrompt->ask = [preparePrompt](const BoardAlert &alert, QScreen *screen) {
        return BoardDeletePrompt::askWithMessageBox(alert, screen, preparePrompt);
    };
    m_newDesktopPrompt->askName = [preparePrompt](const BoardAlert &alert, QScreen *screen) {
        return BoardNewDesktopPrompt::askNameWithDialog(alert, screen, preparePrompt);
    };
    m_newDesktopPrompt->showAlert = &BoardNewDesktopPrompt::alertWithMessageBox;
}

bool BoardController::isReordering() const
{
    return m_operations && m_operations->reordering;
}

void BoardController::requestDelete(const Desktop &desktop, BoardSurface *surface)
{
    // The prompt wins when there is one, and accepts a missing surface by asking without a screen.
    // The onDeleteDesktop hook needs a surface, so without one nothing happens.
    if (m_deletePrompt) {
        m_deletePrompt->confirmDelete(desktop, surface ? surface->qtScreen() : nullptr);
        return;
    }
    if (onDeleteDesktop && surface)
        onDeleteDesktop(desktop, *surface);
}

void BoardController::toast(const QString &text, double seconds) const
{
    if (showToast)
        showToast(text, seconds);
    else
        Toast::show(text, seconds);
}

void BoardController::showAddDesktopFailure(const std::optional<QString> &error, QScreen *screen) const
{
    // No error means the desktop was added, so the linker's callback can hand its result here
    // unchecked.
    if (!error)
        return;
    const QString message = QStringLiteral("Could not add a desktop");
    if (showAlert) {
        showAlert(message, *error, screen);
        return;
    }
    LiveAlerts().post({message, *error}, nullptr, screen);
}

// Carries out a choice from a tile's link menu. The first switch merely words the log line; the
// second acts. Success of a link with an existing desktop is silent and a failure shows a toast.
void BoardController::handleLinkRequest(const Desktop &desktop, const LinkRequest &request,
                                                BoardSurface *surface)
{
    QString form;
    switch (request.kind) {
    case LinkRequest::Kind::create:
        form = QStringLiteral("create(%1)").arg(request.display.uuid);
        break;
    case LinkRequest::Kind::with:
        form = QStringLiteral("with(%1, %2)").arg(request.display.uuid, request.spaceKey.value_or(QString()));
        break;
    case LinkRequest::Kind::unlink:
        form = QStringLiteral("unlink(%1)").arg(request.display.uuid);
        break;
    }
    SystemLog::write(QStringLiteral("Vorlune link request: %1 for %2").arg(form, desktop.displayName()));
    switch (request.kind) {
    case LinkRequest::Kind::create: {
        // The Board closes before the desktop is made, and the result comes through a callback.
        // The callback therefore holds the screen and the controller by QPointer, not the surface,
        // as each may be gone by then.
        close();
        QPointer<BoardController> self(this);
        QPointer<QScreen> screen = surface ? surface->qtScreen() : nullptr;
        m_linker->linkWithNewDesktop(desktop, request.display, [self, screen](const std::optional<QString> &error) {
            if (self)
                self->showAddDesktopFailure(error, screen);
        });
        break;
    }
    case LinkRequest::Kind::with:
        if (request.spaceKey) {
            if (const auto linked = m_linker->link(desktop, *request.spaceKey, request.display); !linked)
                toast(linked.error(), Toast::standardDuration);
        }
        break;
    case LinkRequest::Kind::unlink: {
        const auto linkId = desktop.linkId();
        if (!linkId)
            return;
        // The name is read before the link is removed, so the toast shows the desktop as the user
        // knew it.
        const QString name = desktop.displayName();
        m_services.catalog.links().unlinkLinkId(*linkId, request.display.uuid);
        toast(QStringLiteral("“") + name + QStringLiteral("” is back to one screen."), Toast::standardDuration);
        break;
    }
    }
}

void BoardController::reorderInOverview(const QList<DisplayId> &displays)
{
    if (!m_services.settings.boardReorderInOverview() || !m_operations)
        return;
    QPointer<BoardController> self(this);
    // toast is not used here because it needs a living controller: if self is gone, the message
    // still appears through Toast directly.
    m_operations->reorderDisplays(displays, [self](const QString &text, double seconds) {
        if (self && self->showToast)
            self->showToast(text, seconds);
        else
            Toast::show(text, seconds);
    });
}

// The visible surface whose panel holds the point, leaving out the one the drag came from. Drop
// targets are skipped, as they belong to a window drag and not to a tile drag.
BoardSurface *BoardController::surfaceAtGlobal(QPointF global, const BoardSurface *excluding) const
{
    for (BoardSurface *surface : m_surfaces) {
        if (surface != excluding && surface->isVisible() && !surface->model().dropMode()
            && QRectF(surface->panelFrame()).contains(global))
            return surface;
    }
    return nullptr;
}

// Runs on each move of a dragged tile. The surface under the pointer shows the incoming link and
// the rest are cleared, so a drag from A over B and on to C leaves no mark on B.
void BoardController::dragAcross(const Desktop &desktop, QPointF global, BoardSurface *source)
{
    BoardSurface *target = surfaceAtGlobal(global, source);
    for (BoardSurface *surface : std::as_const(m_surfaces)) {
        if (surface == source)
            continue;
        if (surface == target)
            surface->setIncomingLink(desktop, global);
        else
            surface->setIncomingLink(std::nullopt, QPointF());
    }
}

// Ends a tile drag and tells whether another surface took it. Off the other surfaces it returns
// false; on a tile it tries to link the two desktops; on free space it closes the Board and links
// with a new desktop on that display. The marks are cleared on each path.
bool BoardController::dragAcrossEnded(const Desktop &desktop, QPointF global, BoardSurface *source)
{
    auto clearAll = [this] {
        for (BoardSurface *surface : std::as_const(m_surfaces))
            surface->setIncomingLink(std::nullopt, QPointF());
    };
    BoardSurface *target = surfaceAtGlobal(global, source);
    const std::optional<DisplayId> display = target ? target->model().boardDisplay() : std::nullopt;
    if (!target || !display) {
        clearAll();
        return false;
    }
    std::optional<Desktop> under;
    if (const auto key = target->tileKey(global)) {
        for (const Desktop &result : target->model().results()) {
            if (result.key == *key) {
                under = result;
                break;
            }
        }
    }
    if (under) {
        // Only a tile its link menu would offer takes the drop: a tile of another
        // pair keeps its partner.
        if (under->key != desktop.key && TileContextMenu::isLinkCandidate(*under, desktop.key)) {
            if (const auto linked = m_linker->link(desktop, under->spaceKey, *display); !linked)
                toast(linked.error(), Toast::standardDuration);
        }
        clearAll();
        // Counts as taken even when the tile was no link candidate or the link failed: the drop
        // landed on another surface, so the source should not treat it as its own.
        return true;
    }
    QPointer<QScreen> screen = target->qtScreen();
    close();
    QPointer<BoardController> self(this);
    m_linker->linkWithNewDesktop(desktop, *display, [self, screen](const std::optional<QString> &error) {
        if (self)
            self->showAddDesktopFailure(error, screen);
    });
    clearAll();
    return true;
}

// The monitor is just a flag. Keys reach handleKey through each panel's onKey, and it refuses them
// while the flag is off, as on a Board opened for a window drag.
void BoardController::installKeyMonitor()
{
    removeKeyMonitor();
    m_keyMonitor = true;
}

void BoardController::removeKeyMonitor()
{
    m_keyMonitor = false;
}

// Returns whether the key was used; false leaves it to the panel. The receiver must be listed and
// visible, so a surface that was just removed passes its key to the active one.
bool BoardController::handleKey(const QKeyEvent &event, BoardSurface *receiver)
{
    if (!m_keyMonitor || !isVisible())
        return false;
    // A key goes to the Board whose window the window manager gave it, which the
    // toolkit may not know as the active one yet (after a screen went, say).
    BoardSurface *surface =
        receiver && m_surfaces.contains(receiver) && receiver->isVisible() ? receiver : activeSurface();
    if (!surface)
        return false;
    return m_keys->handleKeyDown(BoardKeyEvent::fromKeyEvent(event), surface->model(), surface->qtScreen());
}

} // namespace vorlune::app

#include "moc_BoardController.cpp"
