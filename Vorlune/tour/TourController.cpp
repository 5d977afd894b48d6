/*
 * Runs a guided tour in a card on screen: m_progress holds the step, m_model what the card shows
 * and m_panel its window. show() sets a step's text and looks for a blocker; completeIfCurrent()
 * then moves m_progress on, shows a tick for tickDuration and calls show() for the next step,
 * while a skip goes there directly. The step saved in the settings lets an interrupted tour
 * resume, and finishTour() clears it. Separately, refitPanel() sizes and places the card after
 * window events, screen changes and refreshPanel(). Until start() sets m_running, reported events
 * complete nothing.
 */
#include "Vorlune/tour/TourController.h"

#include "Vorlune/input/GlobalShortcuts.h"
#include "Vorlune/input/HotkeyManager.h"
#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/state/StoredShortcuts.h"
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/DragModifier.h"
#include "Vorlune/tour/TourCardPlacement.h"
#include "Vorlune/tour/TourGuide.h"
#include "Vorlune/tour/TourPanel.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/common/KeyNames.h"
#include "core/spaces/LiveSpaceProvider.h"
#include "core/spaces/Permissions.h"
#include "core/tour/Capability.h"
#include "core/tour/TourCopy.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <algorithm>

namespace vorlune::app {

TourController::TourController(Services services, std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent), m_services(services), m_clock(std::move(clock)), m_replace(new QTimer(this))
{
    m_replace->setSingleShot(true);
    // At interval 0 it fires once the events already queued are handled, so a burst of window
    // events leads to one refit.
    m_replace->setInterval(0);
    connect(m_replace, &QTimer::timeout, this, [this] {
        if (m_running && m_panel)
            refitPanel();
    });
    followScreens();
    // A QPointer turns null when this object is destroyed, so a callback still stored in the
    // catalog then does nothing instead of using a dead controller.
    QPointer<TourController> self(this);
    m_model.onSkip = [self] {
        if (self)
            self->skipStep();
    };
    m_model.onClose = [self] {
        if (self)
            self->closeTour();
    };
    m_model.onDone = [self] {
        if (self)
            self->endTourDone();
    };
    m_model.onGuide = [self] {
        if (self)
            self->openGuide();
    };
    // A name is stored wherever it is given: the Board, the settings, the tray's rename, the welcome window.
    m_services.catalog.onRenamed = [self](const QString &) {
        if (self)
            self->completeIfCurrent(TourStep::nameDesktop);
    };
}

TourController::~TourController()
{
    cancelTimers();
}

// ---- starting and ending ----

void TourController::start()
{
    m_running = true;
    // Timers and a pending completion from an earlier run must not act on this one.
    cancelTimers();
    m_pending.reset();
    m_boardOpen = isBoardVisible && isBoardVisible();
    // The panel is created on the first start and reused later, so its connections and the
    // application-wide event filter are set up once.
    if (!m_panel) {
        m_panel = std::make_unique<TourPanel>(m_model, panelWindowRequests);
        connect(m_panel.get(), &TourPanel::sizeLost, this, &TourController::refitPanel);
        connect(m_panel.get(), &TourPanel::draggedByUser, this, [this] { m_placedByUser = true; });
        qApp->installEventFilter(this);
    }
    // The content comes first because placePanel() measures it, and the card is presented only
    // once it has its place.
    show(m_progress.step);
    placePanel();
    m_panel->present();
}

void TourController::startAfterOnboarding()
{
    AppSettings &settings = m_services.settings;
    // A non-zero saved step means a tour was interrupted; that is left to resumeIfInterrupted().
    if (settings.tourCompleted() || settings.tourStep() != 0)
        return;
    m_progress = TourProgress();
    settings.setTourCompleted(false);
    start();
}

void TourController::resumeIfInterrupted()
{
    const qint64 saved = m_services.settings.tourStep();
    if (m_running || saved <= 0)
        return;
    m_progress = TourProgress::fromSavedStep(saved);
    start();
}

void TourController::restart()
{
    m_progress = TourProgress();
    m_services.settings.setTourCompleted(false);
    start();
}

void TourController::skipStep()
{
    // While the tick shows, m_progress already stands at the next step; a skip now would pass over
    // a step the user has not seen.
    if (!m_running || m_tickTask)
        return;
    m_noteTask.reset();
    m_progress.skip();
    saveStep();
    if (m_progress.isFinished)
        finishTour();
    else
        show(m_progress.step);
}

void TourController::openGuide()
{
    if (const auto guide = TourGuide::find()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(*guide));
        return;
    }
    alerts->post({QStringLiteral("The guide is not installed."),
                  QStringLiteral("Vorlune looks for it at ")
                      + TourGuide::installedPath(QCoreApplication::applicationDirPath())
                      + QStringLiteral(". Reinstalling Vorlune puts it back.")},
                 nullptr, m_panel ? m_panel->screen() : nullptr);
}

void TourController::closeTour()
{
    finishTour();
}

void TourController::endTourDone()
{
    m_progress.finish();
    finishTour();
}

void TourController::finishTour()
{
    if (!m_running)
        return;
    m_running = false;
    cancelTimers();
    m_pending.reset();
    if (m_panel)
        m_panel->hide();
    // Step 0 tells resumeIfInterrupted() that there is nothing to resume. A tour closed early is
    // marked completed too, so startAfterOnboarding() does not bring it back.
    m_services.settings.setTourStep(0);
    m_services.settings.setTourCompleted(true);
}

void TourController::cancelTimers()
{
    m_tickTask.reset();
    m_noteTask.reset();
    m_permissionTimer.reset();
}

// ---- events ----

void TourController::completeIfCurrent(TourStep step)
{
    if (!m_running || m_progress.step != step)
        return;
    // The action for the next step can come while the last one's tick still shows. It is
    // remembered and applied when the tick ends, so the user need not repeat it.
    if (m_tickTask) {
        m_pending = step;
        return;
    }
    completeStep();
}

void TourController::boardShown()
{
    m_boardOpen = true;
    if (m_running)
        refreshPanel();
    if (m_panel && boardWindow)
        m_panel->keepAbove(boardWindow());
    completeIfCurrent(TourStep::openBoard);
}

// Unlike boardShown(), this completes no step: the card turns compact and is kept above the
// Board's window.
void TourController::dropBoardShown()
{
    m_boardOpen = true;
    if (m_running)
        refreshPanel();
    if (m_panel && boardWindow)
        m_panel->keepAbove(boardWindow());
}

void TourController::boardClosed()
{
    m_boardOpen = false;
    if (m_running)
        refreshPanel();
    if (m_panel)
        m_panel->keepAbove(nullptr);
}

// ---- showing and completing steps ----

void TourController::show(TourStep step)
{
    // Saved at once, so that quitting during this step resumes here.
    saveStep();
    m_permissionTimer.reset();
    m_noteTask.reset();
    m_model.setStep(step);
    m_model.setFragments(TourCopy::fragments(step, boardShortcutKeys()));
    m_model.setPermission(std::nullopt);
    // Kept so that recheckBlocker() can tell whether the situation has changed since the step was
    // shown.
    m_shownBlocker = tourBlocker(m_progress, environment());
    if (!m_shownBlocker) {
        m_model.setPhase(TourPanelModel::Phase::instruction());
    } else if (tourBlockerSkipsStep(*m_shownBlocker)) {
        // This kind of blocker does not wait for the user: its message shows for noteDuration and
        // the step is then skipped, which may lead to another note. Completing or skipping the
        // step earlier drops m_noteTask.
        m_model.setPhase(TourPanelModel::Phase::noteSaying(tourBlockerMessage(*m_shownBlocker)));
        QPointer<TourController> self(this);
        m_noteTask = m_clock->schedule(noteDuration, [self, step] {
            if (!self || !self->m_running || self->m_progress.step != step)
                return;
            self->m_noteTask.reset();
            self->m_progress.skip();
            self->saveStep();
            if (self->m_progress.isFinished)
                self->finishTour();
            else
                self->show(self->m_progress.step);
        });
    } else {
        m_model.setPhase(TourPanelModel::Phase::instruction());
        m_model.setPermission(permissionPrompt(*m_shownBlocker));
        startPermissionPolling();
    }
    refreshPanel();
}

void TourController::completeStep()
{
    m_noteTask.reset();
    m_permissionTimer.reset();
    m_progress.advance();
    // The next step is saved before the tick, so quitting during the tick does not bring the
    // finished step back.
    saveStep();
    if (m_progress.isFinished) {
        finishTour();
        return;
    }
    m_model.setPhase(TourPanelModel::Phase::tick());
    refreshPanel();
    QPointer<TourController> self(this);
    m_tickTask = m_clock->schedule(tickDuration, [self] {
        if (!self || !self->m_running)
            return;
        // Cleared first because a set m_tickTask makes completeIfCurrent(), skipStep() and
        // recheckBlocker() hold back.
        self->m_tickTask.reset();
        self->show(self->m_progress.step);
        // show() comes first so that the card is on the step the pending completion belongs to;
        // completeStep() then starts that step's own tick. The exchange empties m_pending, so it
        // counts once.
        if (const auto pending = std::exchange(self->m_pending, std::nullopt); pending == self->m_progress.step)
            self->completeStep();
    });
}

void TourController::saveStep()
{
    m_services.settings.setTourStep(m_progress.savedStep());
}

// ---- what a step needs ----

std::optional<TourPanelModel::PermissionPrompt> TourController::permissionPrompt(TourBlocker blocker) const
{
    switch (blocker) {
    case TourBlocker::voicePermissions: {
        // Nothing is granted on Linux: say what to install or connect.
        QStringList remedies;
        // Each part is checked on its own, so with only the microphone missing the prompt names
        // just that remedy.
        if (m_services.permissions.speechRecognitionStatus() != PermissionStatus::granted)
            remedies << capabilityRemedy(Capability::speechModel);
        if (m_services.permissions.microphoneStatus() != PermissionStatus::granted)
            remedies << capabilityRemedy(Capability::microphone);
        return TourPanelModel::PermissionPrompt{remedies.join(u' '), {}, {}};
    }
    case TourBlocker::accessibility:
        return TourPanelModel::PermissionPrompt{tourBlockerMessage(blocker), {}, {}};
    case TourBlocker::oneDesktop:
    case TourBlocker::dragToMoveOff:
    case TourBlocker::dragToMoveUnavailable:
        return std::nullopt;
    }
    return std::nullopt;
}

void TourController::startPermissionPolling()
{
    QPointer<TourController> self(this);
    m_permissionTimer = m_clock->schedule(pollInterval, [self] {
        if (!self)
            return;
        self->m_permissionTimer.reset();
        // The next poll is set up before the recheck: when the blocker is gone, recheckBlocker()
        // calls show(), which drops this timer. In the other order polling would go on after the
        // prompt had vanished.
        self->startPermissionPolling();
        self->recheckBlocker();
    });
}

void TourController::recheckBlocker()
{
    if (!m_running || m_tickTask || m_model.phase().kind != TourPanelModel::Phase::Kind::instruction)
        return;
    if (tourBlocker(m_progress, environment()) != m_shownBlocker)
        show(m_progress.step);
}

TourEnvironment TourController::environment() const
{
    const DesktopCatalog &catalog = m_services.catalog;
    // Desktops are counted on the display under the pointer, else on the first known display, else
    // over all of them. Fullscreen spaces do not count.
    std::optional<QString> display;
    if (const auto cursor = m_services.provider.cursorDisplay())
        display = cursor->uuid;
    else if (!catalog.displays().isEmpty())
        display = catalog.displays().first().display.uuid;
    const QList<Desktop> desktops = display ? catalog.desktopsOnDisplay(*display) : catalog.allDesktops();

    TourEnvironment environment;
    environment.desktopsOnCursorDisplay = int(std::count_if(desktops.begin(), desktops.end(), [](const Desktop &d) {
        return d.space.kind != SpaceKind::fullscreen;
    }));
    environment.speechGranted = m_services.permissions.speechRecognitionStatus() == PermissionStatus::granted;
    environment.microphoneGranted = m_services.permissions.microphoneStatus() == PermissionStatus::granted;
    environment.accessibilityGranted = m_services.permissions.accessibilityStatus() == PermissionStatus::granted;
    environment.dragToMoveEnabled = m_services.settings.dragToMove();
    environment.dragToMoveAvailable = canCarryWindows;
    return environment;
}

TourKeys TourController::boardShortcutKeys() const
{
    const AppSettings &settings = m_services.settings;
    // A combination another program holds is not offered: the steps fall back to the tray or Settings.
    const auto usable = [this, &settings](const QString &name) -> std::optional<KeyCombination> {
        if (isShortcutHeldElsewhere && isShortcutHeldElsewhere(name))
            return std::nullopt;
        return StoredShortcuts::combination(settings, name);
    };
    TourKeys keys;
    // With the modifier tap on, the quick switcher's combination is not looked at. If the tap is
    // off and no combination is usable, boardChord keeps its default value.
    if (settings.boardModifierTap()) {
        const ModifierChord chord = HotkeyManager::modifierChord(settings.boardChord());
        keys.boardChord = KeyNames::ofModifiers(chord.target);
        keys.boardChordIsDoubleTap = chord.doubleTap;
        if (keys.boardChordIsDoubleTap)
            keys.boardChord = keys.boardChord.mid(0, 1);
    } else if (const auto board = usable(ShortcutName::quickSwitcher)) {
        keys.boardChord = TourKeys::keyNames(GlobalShortcuts::description(*board));
    }
    if (const auto voice = usable(ShortcutName::voiceListen))
        keys.voice = TourKeys::keyNames(GlobalShortcuts::description(*voice));
    keys.dragModifier = dragModifierName(settings.dragToMoveModifier());
    return keys;
}

// ---- the card on screen ----

void TourController::refreshPanel()
{
    m_model.setCompact(m_boardOpen);
    // An invalid size makes refitPanel() measure the full card again, since the text may have
    // changed.
    m_fullCardSize = QSize();
    // Deferred to a later turn of the event loop, so that changes made after this call in the same
    // turn are in the card when it is measured.
    QTimer::singleShot(0, this, [this] {
        if (m_panel)
            refitPanel();
    });
}

void TourController::placePanel()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    m_panelScreen = screen;
    // A new placement drops the position the user dragged the card to.
    m_placedByUser = false;
    if (screen && m_panel)
        refitPanel();
}

void TourController::refitPanel()
{
    // placePanel() calls back here once it has a screen; with no screen at all it does not, so the
    // two cannot loop.
    if (!m_panelScreen) {
        placePanel();
        return;
    }
    const QRect visible = m_panelScreen->availableGeometry();
    const QList<QRect> keepClear = windowsToKeepClear(m_panelScreen->geometry());
    const auto fitted = [this] {
        m_panel->adjustSize();
        return m_panel->sizeHint();
    };
    // The whole card where it covers none of the windows it keeps clear of; else its
    // one line, as over the Board. The whole card's size is kept while it shows one
    // line, so that the card is not built anew at each look.
    if (!m_boardOpen && (!m_model.compact() || !m_fullCardSize.isValid())) {
        m_model.setCompact(false);
        m_fullCardSize = fitted();
    }
    // The decision uses the full card's size even while one line shows, so the full card returns
    // at the first refit that finds a spot for it.
    m_model.setCompact(m_boardOpen || !TourCardPlacement::clearSpot(visible, m_fullCardSize, keepClear));
    const QSize size = fitted();
    if (size.width() <= 0 || size.height() <= 0)
        return;
    if (m_placedByUser) {
        // Where the user left it: its top edge and centre, pulled back inside the screen.
        const QRect frame = m_panel->geometry();
        const int right = visible.x() + visible.width();
        const int bottom = visible.y() + visible.height();
        const int x = frame.center().x() - size.width() / 2;
        // With a visible width of 1920 from 0, a card 400 wide and centred at 1850 wants x 1650
        // and gets 1520. For a card wider than the area the inner max gives the left edge, so its
        // start stays visible.
        m_panel->setGeometry(std::min(std::max(visible.x(), right - size.width()), std::max(x, visible.x())),
                             std::min(std::max(visible.y(), bottom - size.height()), std::max(frame.y(), visible.y())),
                             size.width(), size.height());
        return;
    }
    const QPoint corner = TourCardPlacement::clearSpot(visible, size, keepClear)
                              .value_or(TourCardPlacement::leastCovering(visible, size, keepClear));
    m_panel->setGeometry(QRect(corner, size));
}

QList<QRect> TourController::windowsToKeepClear(const QRect &screen) const
{
    QList<QRect> frames;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == m_panel.get() || !window->isVisible() || window->isMinimized())
            continue;
        const Qt::WindowType type = window->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop)
            continue;
        const QRect frame = window->frameGeometry();
        // The Board covers its screen: the card stands over it in one line.
        if (frame.contains(screen) || !frame.intersects(screen))
            continue;
        frames.append(frame);
    }
    return frames;
}

bool TourController::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        break;
    default:
        return false;
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    // The panel's own events are left out, as refitPanel() moves and resizes it and could keep
    // triggering itself. A timer already running covers this event too.
    if (m_running && m_panel && widget && widget->isWindow() && widget != m_panel.get() && !m_replace->isActive())
        m_replace->start();
    return false;
}

void TourController::followScreens()
{
    // Monitors came, went or changed: the card is placed again, on the screen under the pointer.
    const auto replace = [this] {
        if (!m_running || !m_panel)
            return;
        // Cleared at once, so that a refit before the delayed call picks a screen anew rather than
        // using one that may be gone.
        m_panelScreen = nullptr;
        QTimer::singleShot(0, this, [this] {
            if (m_running && m_panel)
                placePanel();
        });
    };
    const auto follow = [this, replace](QScreen *screen) {
        connect(screen, &QScreen::geometryChanged, this, replace);
        connect(screen, &QScreen::availableGeometryChanged, this, replace);
    };
    for (QScreen *screen : QGuiApplication::screens())
        follow(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [follow, replace](QScreen *screen) {
        follow(screen);
        replace();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, replace);
}

} // namespace vorlune::app

#include "moc_TourController.cpp"
