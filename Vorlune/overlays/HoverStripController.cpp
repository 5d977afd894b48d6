/*
 * Shows a strip of desktops when the pointer rests at the top middle of a screen, and switches to
 * the desktop picked on it. trackPointer() drives it: entering the hover area starts a dwell,
 * whose end calls showStrip(), and leaving both the area and the strip schedules a hide. Scheduled
 * tasks are not cancelled but outdated: each remembers a generation number and does nothing if the
 * counter has moved on. Panels are kept per screen under screenKey() and reused until
 * screensChanged() finds their screen gone.
 */
#include "Vorlune/overlays/HoverStripController.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/widgets/Toast.h"
#include "core/catalog/DesktopCatalog.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace vorlune::app {

namespace {

void timerSchedule(double seconds, QObject *context, std::function<void()> task)
{
    // Seconds become whole milliseconds, so 0.25 gives 250. Qt drops the task if the context
    // object is destroyed first.
    QTimer::singleShot(std::chrono::milliseconds(qint64(std::llround(seconds * 1000.0))), context, std::move(task));
}

} // namespace

HoverStripController::HoverStripController(OverlayServices services, QObject *parent)
    : QObject(parent), showToast(&Toast::show), schedule(&timerSchedule), m_services(std::move(services))
{
}

HoverStripController::~HoverStripController() = default;

QRect HoverStripController::hoverRect(const QRect &screen)
{
    return QRect(screen.left() + (screen.width() - hoverWidth) / 2, screen.top(), hoverWidth, hoverHeight);
}

QString HoverStripController::screenKey(const ScreenInfo &screen)
{
    // A screen without a number is known by its name, so two such screens need different names to
    // have separate panels.
    return screen.number ? QString::number(*screen.number) : screen.name;
}

StripPanel *HoverStripController::panel(const QString &screenKey) const
{
    const auto found = m_panels.find(screenKey);
    return found == m_panels.end() ? nullptr : found->second.get();
}

bool HoverStripController::isShowing() const
{
    for (const auto &[key, panel] : m_panels) {
        if (panel->isVisible())
            return true;
    }
    return false;
}

void HoverStripController::screensChanged()
{
    // The cached list must go first, or the comparison below would run against the old screens.
    m_screens.reset();
    // A rest begun on a screen that went must not drop a strip there.
    cancelDwell();
    const QList<ScreenInfo> &now = screens();
    for (auto entry = m_panels.begin(); entry != m_panels.end();) {
        const QString &key = entry->first;
        if (std::any_of(now.begin(), now.end(), [&](const ScreenInfo &s) { return screenKey(s) == key; })) {
            ++entry;
            continue;
        }
        // The key refers into the map entry, so it is used before erase() destroys it. erase()
        // returns the next entry, which is why the iterator is advanced by hand on the other
        // branch only.
        if (m_hoveredScreen == key)
            m_hoveredScreen.reset();
        entry->second->hide();
        entry = m_panels.erase(entry);
    }
}

const QList<ScreenInfo> &HoverStripController::screens()
{
    // Read once and kept, so pointer moves do not query the displays each time. screensChanged()
    // has to be called for a new layout to be seen.
    if (!m_screens)
        m_screens = m_services.displays.screens();
    return *m_screens;
}

void HoverStripController::trackPointer(QPoint at)
{
    // Stored before the early returns below, so dwellFired() judges by the latest position even
    // when the rest of this method is skipped.
    m_pointer = at;
    AppSettings &settings = m_services.settings;
    if (!settings.spaceHover())
        return;
    const QList<ScreenInfo> &all = screens();
    const auto screen = std::find_if(all.begin(), all.end(), [&](const ScreenInfo &s) { return s.frame.contains(at); });
    if (screen == all.end())
        return;
    if (settings.spaceHoverBuiltInOnly() && !screen->isBuiltIn)
        return;
    const QString key = screenKey(*screen);
    StripPanel *shown = panel(key);
    if (hoverRect(screen->frame).contains(at)) {
        // Moves within the area leave a running dwell alone; restarting it each time would keep a
        // slightly moving pointer from ever finishing it.
        if (m_hoveredScreen == key && m_dwellPending)
            return;
        m_hoveredScreen = key;
        ++m_hideGeneration; // back at the top: a pending hide no longer applies
        startDwell(*screen);
        return;
    }
    if (shown && shown->isVisible()) {
        // The margin lets the pointer stray a little past the strip's edge without closing it.
        const QRect keep = shown->frameGeometry().adjusted(-keepMargin, -keepMargin, keepMargin, keepMargin);
        if (keep.contains(at)) {
            ++m_hideGeneration; // back on the strip before it went: it stays
            return;
        }
        cancelDwell();
        // Every move outside outdates the previous hide and schedules a new one, so the delay
        // counts from the last such move.
        scheduleHide(*screen);
        return;
    }
    cancelDwell();
    m_hoveredScreen.reset();
}

void HoverStripController::cancelDwell()
{
    m_dwellPending = false;
    // A dwell scheduled at generation 4 finds 5 after this and does nothing when its time comes.
    ++m_dwellGeneration;
}

void HoverStripController::startDwell(const ScreenInfo &screen)
{
    cancelDwell();
    m_dwellPending = true;
    const int generation = m_dwellGeneration;
    QPointer<HoverStripController> self = this;
    schedule(dwell, this, [self, generation, screen] {
        if (self && self->m_dwellGeneration == generation)
            self->dwellFired(screen);
    });
}

void HoverStripController::dwellFired(const ScreenInfo &screen)
{
    m_dwellPending = false;
    // The pointer is checked again because it can leave without cancelling the dwell:
    // trackPointer() returns early when the point is on no screen, or on one that the
    // built-in-only setting excludes.
    if (hoverRect(screen.frame).contains(m_pointer))
        showStrip(screen);
}

void HoverStripController::scheduleHide(const ScreenInfo &screen)
{
    const int generation = ++m_hideGeneration;
    const QString key = screenKey(screen);
    QPointer<HoverStripController> self = this;
    // The key is captured instead of the panel, since screensChanged() may destroy the panel
    // before the delay ends.
    schedule(hideDelay, this, [self, generation, key] {
        if (!self || self->m_hideGeneration != generation)
            return;
        if (StripPanel *shown = self->panel(key))
            shown->hide();
        self->m_hoveredScreen.reset();
    });
}

void HoverStripController::showStrip(const ScreenInfo &screen)
{
    // A hide still waiting from earlier would otherwise close the strip just shown.
    ++m_hideGeneration;
    cancelDwell();
    DesktopCatalog &catalog = m_services.catalog;
    QList<Desktop> desktops;
    if (screen.number) {
        if (const auto uuid = m_services.displays.uuidForDisplayNumber(*screen.number))
            desktops = catalog.desktopsOnDisplay(*uuid);
    }
    // All screens share one set of desktops on X11: the catalog's only display.
    if (desktops.isEmpty() && !catalog.displays().isEmpty())
        desktops = catalog.displays().first().desktops;
    if (desktops.isEmpty())
        return;

    const QString key = screenKey(screen);
    auto &slot = m_panels[key];
    // The panel is built and connected once per screen; connecting again at each showing would
    // make one click pick several times.
    if (!slot) {
        slot = std::make_unique<StripPanel>(QStringLiteral("Vorlune desktop strip"), DesktopStripView::hoverStyle,
                                            prepareWindow);
        QPointer<HoverStripController> self = this;
        connect(slot->view(), &DesktopStripView::picked, this, [self](const Desktop &desktop) {
            if (self)
                self->pick(desktop);
        });
    }
    slot->view()->setDesktops(desktops);
    slot->present(screen.frame, topGap);
}

void HoverStripController::pick(const Desktop &desktop)
{
    // The strips go away before the switch begins, and pending dwells and hides are outdated with
    // them.
    stop();
    QPointer<HoverStripController> self = this;
    m_services.switches.switchTo(desktop.key, [self](SwitchOutcome outcome) {
        // A true outcome is success. Picking the desktop already shown is reported as an error but
        // needs no message.
        if (!self || outcome || outcome.error().is(SwitchError::Kind::alreadyThere))
            return;
        if (self->showToast)
            self->showToast(outcome.error().description(), Toast::standardDuration);
    });
}

void HoverStripController::stop()
{
    // Pointer tracking is not turned off: the next trackPointer() in the hover area can start a
    // new dwell.
    cancelDwell();
    ++m_hideGeneration;
    for (auto &[key, panel] : m_panels)
        panel->hide();
    m_hoveredScreen.reset();
}

} // namespace vorlune::app

#include "moc_HoverStripController.cpp"
