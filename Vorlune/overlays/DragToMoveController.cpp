/*
 * Watches pointer and modifier reports, decides whether a drag is really moving a window, and then
 * offers the desktops until the button is released. A press records the window and its origin;
 * moves queue checkEngagement(), which compares window travel with pointer travel, and engage()
 * then opens the strip or the Board. From there updateSelection() follows the pointer, and
 * released() takes the choice and hands it to carry(). disengage() ends an offer but not the drag,
 * so m_engaged can go on and off several times while m_dragging stays set. Deferred work checks
 * this state again, because it may have changed meanwhile.
 */
#include "Vorlune/overlays/DragToMoveController.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/DragModifier.h"
#include "Vorlune/state/SystemLog.h"
#include "Vorlune/widgets/Toast.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/common/AssignChanged.h"
#include "core/common/InputMonitor.h"
#include "core/spaces/DisplaySource.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <cmath>

namespace vorlune::app {

namespace {

double distance(QPoint a, QPoint b)
{
    return std::hypot(double(a.x() - b.x()), double(a.y() - b.y()));
}

} // namespace

DragToMoveController::DragToMoveController(OverlayServices services, WindowCarrier &carrier, QObject *parent)
    : QObject(parent), showToast(&Toast::show), m_services(std::move(services)), m_carrier(carrier)
{
}

DragToMoveController::~DragToMoveController()
{
    stop();
}

void DragToMoveController::start(InputMonitor &input)
{
    // Stopping first keeps a second start() from connecting the signals twice. The setting is read
    // here, so turning it on or off takes effect at the next start(), and isStarted() stays false
    // while it is off.
    stop();
    if (!m_services.settings.dragToMove())
        return;
    m_connections = {
        connect(&input, &InputMonitor::leftButtonPressed, this, &DragToMoveController::pressed),
        connect(&input, &InputMonitor::pointerMoved, this, &DragToMoveController::moved),
        connect(&input, &InputMonitor::leftButtonReleased, this, &DragToMoveController::released),
        connect(&input, &InputMonitor::flagsChanged, this, &DragToMoveController::flagsChanged),
    };
    m_started = true;
}

void DragToMoveController::stop()
{
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_started = false;
    if (m_engaged)
        disengage();
    m_dragging = false;
    m_pressTarget.reset();
    if (m_strip)
        m_strip->hide();
}

bool DragToMoveController::held() const
{
    // The flags are those of the latest flagsChanged() report, while the modifier is read from the
    // settings at each call.
    return (m_flags & dragModifierFlag(m_services.settings.dragToMoveModifier())) != 0;
}

void DragToMoveController::write(const QString &line) const
{
    if (log)
        log(line);
    else
        SystemLog::write(line);
}

void DragToMoveController::pressed(QPoint at)
{
    // Still being engaged here means that no release arrived for the last drag. Its offer is
    // dropped without moving a window.
    if (m_engaged)
        disengage();
    m_dragging = true;
    m_dragStart = at;
    m_pressTarget.reset();
    m_checkPending = false;
    m_missedReason.reset();
    // With the modifier already down the window is looked up at once, since its origin must be
    // read before the drag shifts it; windowTravel is measured from that origin.
    if (held()) {
        if (const auto window = m_carrier.windowAt(at))
            m_pressTarget = PressTarget{*window, at};
        return;
    }
    // The modifier may come only during the drag: find the pressed window soon,
    // before it has moved far.
    QPointer<DragToMoveController> self = this;
    // A zero timer runs when control is back in the event loop. By then the button may be up, or a
    // check may have found the window, and a target already found must not be replaced.
    QTimer::singleShot(0, this, [self, at] {
        if (!self || !self->m_dragging || self->m_pressTarget)
            return;
        if (const auto window = self->m_carrier.windowAt(at))
            self->m_pressTarget = PressTarget{*window, at};
    });
}

void DragToMoveController::moved(QPoint at)
{
    if (!m_dragging)
        return;
    if (!m_engaged) {
        // A check asks the carrier about the window, so it waits for 12 units of pointer travel,
        // and one is queued at a time however many moves arrive.
        if (!held() || distance(at, m_dragStart) < checkDistance || m_checkPending)
            return;
        queueCheck(at);
        return;
    }
    if (held()) {
        // Pinning is first set by a move made after engaging with the modifier held. Once set, the
        // offer outlives the modifier; a modifier let go before such a move ends it.
        m_pinned = m_services.settings.dragToMoveClickToPin();
        updateSelection(at);
    } else if (m_pinned) {
        updateSelection(at);
    } else {
        // The drag itself goes on, so holding the modifier again before the release can bring the
        // offer back.
        disengage();
    }
}

void DragToMoveController::flagsChanged(quint32 flags)
{
    m_flags = flags;
    if (m_engaged && !held() && !m_pinned)
        disengage();
}

void DragToMoveController::queueCheck(QPoint at)
{
    m_checkPending = true;
    QPointer<DragToMoveController> self = this;
    QTimer::singleShot(0, this, [self, at] {
        if (!self)
            return;
        // Cleared before the check, so that after a failed one the next move can queue another.
        self->m_checkPending = false;
        if (self->m_dragging && !self->m_engaged && self->checkEngagement(at))
            self->engage(at);
    });
}

bool DragToMoveController::checkEngagement(QPoint at)
{
    if (!m_pressTarget) {
        // Found this late, the window shows no travel yet; later checks measure from here.
        if (const auto window = m_carrier.windowAt(at))
            m_pressTarget = PressTarget{*window, at};
    }
    if (!m_pressTarget) {
        m_missedReason = QStringLiteral("no window under the press");
        return false;
    }
    const quint32 window = m_pressTarget->window.window;
    const std::optional<QPoint> origin = m_carrier.windowOrigin(window);
    if (!origin) {
        m_missedReason = QStringLiteral("window %1 gone").arg(window);
        return false;
    }
    // Both travels are counted from the press. If the pointer went (40, 0) and the window (36, 3),
    // the window moved about 36 and the mismatch is hypot(-4, 3) = 5, so the drag engages.
    // Selecting text in a window that stays still gives a travel of 0, below the minimum of 8, and
    // fails however far the pointer goes.
    const QPoint windowTravel = *origin - m_pressTarget->window.origin;
    const QPoint pointerTravel = at - m_pressTarget->pointer;
    const double moved = std::hypot(windowTravel.x(), windowTravel.y());
    const QPoint difference = windowTravel - pointerTravel;
    const double mismatch = std::hypot(difference.x(), difference.y());
    if (moved >= minimumWindowTravel && mismatch <= maximumMismatch)
        return true;
    // Kept for released(), which logs the latest reason when a long modifier drag ends without
    // engaging.
    m_missedReason = QStringLiteral("window %1 moved %2 pt, pointer %3 pt, mismatch %4")
                         .arg(window)
                         .arg(std::lround(moved))
                         .arg(std::lround(std::hypot(pointerTravel.x(), pointerTravel.y())))
                         .arg(std::lround(mismatch));
    return false;
}

void DragToMoveController::engage(QPoint at)
{
    const QList<DisplayDesktops> &displays = m_services.catalog.displays();
    if (displays.isEmpty())
        return;
    // Every screen shows the same desktops: the catalog's one display.
    // A copy: opening the Board reads the desktops again.
    const DisplayDesktops display = displays.first();
    QList<Desktop> desktops;
    for (const Desktop &desktop : display.desktops) {
        if (desktop.space.kind != SpaceKind::fullscreen)
            desktops.append(desktop);
    }
    // With fewer than two desktops there is no other place to go. m_engaged stays false, and the
    // drag ends like one that was never recognised.
    if (desktops.size() < 2)
        return;
    m_desktops = desktops;
    const auto current = std::find_if(desktops.begin(), desktops.end(), [](const Desktop &d) { return d.isCurrent; });
    // If no offered desktop is current, as when a fullscreen one was filtered out, the choice
    // starts at the first.
    m_startIndex = m_selectedIndex = current == desktops.end() ? 0 : int(current - desktops.begin());
    m_engaged = true;
    // Sliding is measured from the point of engagement, not from the press, so the travel needed
    // to engage does not already shift the choice.
    m_dragStart = at;
    // The Board needs all three callbacks; if one is unset, the strip is used even when the
    // setting asks for the Board.
    if (m_services.settings.dragToMoveUsesBoard() && openBoardForDrag && updateBoardDropTarget && takeBoardSelection) {
        m_usingBoard = true;
        openBoardForDrag(display.display.uuid);
    } else {
        m_usingBoard = false;
        showStrip(at);
    }
}

void DragToMoveController::showStrip(QPoint at)
{
    if (!m_strip)
        m_strip = std::make_unique<StripPanel>(QStringLiteral("Vorlune drag strip"), DesktopStripView::dragStyle,
                                               prepareWindow);
    m_strip->view()->setDesktops(m_desktops);
    m_strip->view()->setSelectedKey(m_desktops[m_selectedIndex].key);
    QRect frame;
    for (const ScreenInfo &screen : m_services.displays.screens()) {
        // The first screen with a real frame serves as the fallback, and the screen under the
        // pointer replaces it and ends the search.
        if (screen.frame.contains(at) || frame.isNull())
            frame = screen.frame;
        if (screen.frame.contains(at))
            break;
    }
    if (frame.isNull())
        return; // the choice still follows the pointer and counts at the release
    m_strip->present(frame, stripGap);
}

void DragToMoveController::updateSelection(QPoint at)
{
    if (m_usingBoard) {
        if (updateBoardDropTarget)
            updateBoardDropTarget(QPointF(at));
        return;
    }
    // Halves round away from zero, as std::round does.
    const int steps = int(std::round(double(at.x() - m_dragStart.x()) / travelPerDesktop));
    // A desktop takes 80 units: from index 1 of 4, sliding 130 right is 1.625, rounded to 2,
    // giving index 3. Sliding further stays at 3, and sliding left stops at 0. The list holds at
    // least two entries once engaged, so the upper bound is valid.
    const int index = std::clamp(m_startIndex + steps, 0, int(m_desktops.size()) - 1);
    if (!assignChanged(m_selectedIndex, index))
        return;
    if (m_strip)
        m_strip->view()->setSelectedKey(m_desktops[index].key);
}

void DragToMoveController::disengage()
{
    m_pinned = false;
    m_engaged = false;
    if (m_usingBoard) {
        // Taking the selection and dropping it ends the Board's part without acting on it.
        // released() must therefore take its choice before calling this.
        if (takeBoardSelection)
            [[maybe_unused]] const auto dropped = takeBoardSelection();
    } else if (m_strip) {
        m_strip->hide();
    }
    m_usingBoard = false;
}

void DragToMoveController::released(QPoint at)
{
    if (!m_dragging)
        return;
    if (!m_engaged) {
        const double travel = distance(at, m_dragStart);
        // Short drags, and those without the modifier, end silently; from 40 units on a miss is
        // logged with its reason.
        if (held() && travel >= missLogDistance)
            write(QStringLiteral("Vorlune drag: modifier drag of %1 pt did not engage: %2")
                      .arg(std::lround(travel))
                      .arg(m_missedReason.value_or(QStringLiteral("no check ran"))));
        m_dragging = false;
        m_pressTarget.reset();
        return;
    }
    std::optional<Desktop> choice;
    if (m_usingBoard) {
        // The tile under the pointer at the release, whatever motion was missed before it.
        updateSelection(at);
        choice = takeBoardSelection ? takeBoardSelection() : std::nullopt;
    }
    else if (m_selectedIndex >= 0 && m_selectedIndex < m_desktops.size())
        choice = m_desktops[m_selectedIndex];
    // The choice is already copied, so ending the offer cannot lose it. The target is copied next,
    // because the drag state is cleared before carry() runs.
    disengage();
    const std::optional<PressTarget> target = m_pressTarget;
    m_dragging = false;
    m_pressTarget.reset();
    // Letting go over the current desktop, or over no Board tile, leaves the window to the window
    // manager.
    if (!choice || choice->isCurrent || !target)
        return;
    carry(*choice, target->window.window);
}

void DragToMoveController::carry(const Desktop &desktop, quint32 window)
{
    QElapsedTimer since;
    since.start();
    // The window manager has let go of the window: it is put on the desktop
    // first, so that it is there when the desktop shows.
    m_carrier.moveToDesktop(window, desktop.space.indexOnDisplay);
    // The callbacks may run after the controller is gone, hence the guarded pointer. They capture
    // the window number and a copy of the desktop, since the reference passed in points to a local
    // of released().
    QPointer<DragToMoveController> self = this;
    m_services.switches.switchCarryingWindow(
        desktop.key, desktop.display.uuid,
        [self, window] {
            if (self)
                self->m_carrier.activate(window);
        },
        [self, window, desktop, since](SwitchOutcome outcome) {
            if (!self)
                return;
            const qint64 ms = since.elapsed();
            if (!outcome) {
                const QString description = outcome.error().description();
                self->write(QStringLiteral("Vorlune drag: switch failed %1 ms after release: %2").arg(ms).arg(description));
                if (self->showToast)
                    self->showToast(QStringLiteral("Couldn't move the window: ") + description, Toast::standardDuration);
                return;
            }
            self->m_carrier.activate(window);
            self->write(QStringLiteral("Vorlune drag: landed on %1 %2 ms after release").arg(desktop.displayName()).arg(ms));
            // Reached after a successful switch; a failed one has returned above with a log line
            // and a toast.
            if (self->onWindowMoved)
                self->onWindowMoved(desktop);
        });
}

} // namespace vorlune::app

#include "moc_DragToMoveController.cpp"
