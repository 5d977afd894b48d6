#include "core/switching/VirtualOverview.h"

#include "core/catalog/Desktop.h"
#include "core/spaces/DisplayId.h"

#include <QTimer>
#include <cmath>
#include <coroutine>

namespace vorlune {

namespace {

// The timer is a child of the context, so a driver that goes takes its pending
// timers with it.
struct TimerAwaiter {
    int milliseconds;
    QObject *context;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        auto *timer = new QTimer(context);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, waiting] {
            // The resumed run may end and take the driver, this timer and this
            // functor with it, so nothing here is touched after resuming.
            const std::coroutine_handle<> next = waiting;
            timer->deleteLater();
            next.resume();
        });
        timer->start(milliseconds);
    }
    void await_resume() const noexcept {}
};

} // namespace

VirtualOverview::VirtualOverview(std::shared_ptr<DesktopControl> control,
                                             std::function<std::optional<QRectF>()> screenFrame,
                                             std::function<std::optional<SwitchError>()> sessionBlocking)
    : m_control(control), m_rearranger(control), m_screenFrame(std::move(screenFrame)),
      m_sessionBlocking(std::move(sessionBlocking)), m_timerContext(std::make_unique<QObject>())
{
    if (const std::optional<QRectF> screen = m_screenFrame ? m_screenFrame() : std::nullopt)
        m_pointer = screen->center();
}

VirtualOverview::~VirtualOverview() = default;

std::optional<SwitchError> VirtualOverview::blockingReason()
{
    if (m_sessionBlocking) {
        if (std::optional<SwitchError> blocked = m_sessionBlocking())
            return blocked;
    }
    if (m_open)
        return SwitchError(SwitchError::Kind::overviewActive);
    return std::nullopt;
}

std::optional<QRectF> VirtualOverview::displayFrameForDisplayUuid(const QString &uuid)
{
    // Every monitor shows the same desktops, so the one display is the whole screen.
    if (uuid != DisplayId::mainUuid || !m_screenFrame)
        return std::nullopt;
    return m_screenFrame();
}

void VirtualOverview::closeOverview()
{
    m_open = false;
    m_pressed.reset();
}

std::optional<QRectF> VirtualOverview::matchingScreen(const QRectF &displayFrame)
{
    if (!m_open || !m_screenFrame)
        return std::nullopt;
    const std::optional<QRectF> screen = m_screenFrame();
    if (!screen || std::fabs(screen->left() - displayFrame.left()) >= 2.0
        || std::fabs(screen->top() - displayFrame.top()) >= 2.0)
        return std::nullopt;
    return screen;
}

QRectF VirtualOverview::buttonFrame(const QRectF &screen, int index, int count) const
{
    // Centred while the bar fits; a longer bar runs on past the right edge, as
    // the geometry of a drag needs full-size thumbnails.
    const double pitch = layout.width + layout.gap;
    const double total = count * pitch - layout.gap;
    const double left = screen.left() + std::max(layout.gap, (screen.width() - total) / 2.0);
    return QRectF(left + index * pitch, screen.top() + layout.top, layout.width, layout.height);
}

std::optional<QList<SpacesBarButton>> VirtualOverview::spacesBarButtonsOnDisplayFrame(const QRectF &displayFrame)
{
    const std::optional<QRectF> screen = matchingScreen(displayFrame);
    if (!screen)
        return std::nullopt;
    const std::optional<int> count = m_control->desktopCount();
    if (!count)
        return std::nullopt;
    QList<SpacesBarButton> buttons;
    for (int i = 0; i < *count; ++i)
        buttons.append(SpacesBarButton{Desktop::unnamedLabel(i + 1), buttonFrame(*screen, i, *count)});
    return buttons;
}

bool VirtualOverview::removeDesktopAt(int index, const QString &expectedTitle, const QRectF &displayFrame)
{
    const std::optional<QList<SpacesBarButton>> buttons = spacesBarButtonsOnDisplayFrame(displayFrame);
    if (!buttons || index < 0 || index >= buttons->size() || (*buttons)[index].title != expectedTitle)
        return false;
    return m_rearranger.deleteDesktop(index);
}

std::optional<int> VirtualOverview::buttonAt(QPointF point)
{
    if (!m_screenFrame)
        return std::nullopt;
    const std::optional<QRectF> screen = m_screenFrame();
    if (!screen)
        return std::nullopt;
    const std::optional<QList<SpacesBarButton>> buttons = spacesBarButtonsOnDisplayFrame(*screen);
    if (!buttons)
        return std::nullopt;
    for (int i = 0; i < buttons->size(); ++i) {
        if ((*buttons)[i].frame.contains(point))
            return i;
    }
    return std::nullopt;
}

std::optional<int> VirtualOverview::dropSlot(QPointF point)
{
    // A thumbnail dropped anywhere along the bar takes the slot nearest to the
    // pointer; one dropped well below or above it goes back where it was.
    if (!m_screenFrame)
        return std::nullopt;
    const std::optional<QRectF> screen = m_screenFrame();
    const std::optional<int> count = m_control->desktopCount();
    if (!screen || !count || *count < 1)
        return std::nullopt;
    const QRectF first = buttonFrame(*screen, 0, *count);
    if (point.y() < first.top() - layout.height || point.y() > first.bottom() + layout.height)
        return std::nullopt;
    const double slot = std::round((point.x() - first.center().x()) / (layout.width + layout.gap));
    return int(std::clamp(slot, 0.0, double(*count - 1)));
}

void VirtualOverview::mouseDownAt(QPointF point)
{
    m_pointer = point;
    m_pressed = m_open ? buttonAt(point) : std::nullopt;
}

void VirtualOverview::mouseUpAt(QPointF point)
{
    m_pointer = point;
    const std::optional<int> pressed = std::exchange(m_pressed, std::nullopt);
    if (!m_open || !pressed)
        return;
    const std::optional<int> slot = dropSlot(point);
    if (slot && *slot != *pressed)
        m_rearranger.moveDesktop(*pressed, *slot);
}

AsyncTask<void> VirtualOverview::pauseSeconds(double seconds)
{
    const double clamped = std::isnan(seconds) || m_pausesCancelled ? 0.0 : std::clamp(seconds, 0.0, 3600.0);
    if (paced)
        co_await TimerAwaiter{int(clamped * 1000.0), m_timerContext.get()};
    // The next step reads the desktops once the window manager shows what the
    // last asked of it, or after a second without; the poll is a timer, so
    // nothing waits on the main thread.
    for (int waited = 0; !m_rearranger.settle(); waited += countPollMs) {
        if (waited >= countWaitMs || m_pausesCancelled) {
            m_rearranger.stopWaiting();
            break;
        }
        co_await TimerAwaiter{countPollMs, m_timerContext.get()};
    }
}

void VirtualOverview::cancelPauses()
{
    m_pausesCancelled = true;
    for (QTimer *timer : m_timerContext->findChildren<QTimer *>(Qt::FindDirectChildrenOnly)) {
        if (timer->isActive())
            timer->start(0);
    }
}

bool VirtualOverview::pressAddDesktopOnDisplayFrame(std::optional<QRectF> displayFrame)
{
    Q_UNUSED(displayFrame); // one bar serves every monitor, so any frame finds it
    if (!m_open)
        return false;
    return m_rearranger.addDesktop();
}

} // namespace vorlune
