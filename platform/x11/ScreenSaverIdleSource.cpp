/*
 * Reports how long the X session has gone without input and calls back when that time crosses a
 * threshold, over one Xlib connection. Without the idle counter looked up at construction,
 * thresholds are refused but direct readings still work. A threshold arms a single alarm, whose
 * notification wakes the socket notifier; the event reader then turns the alarm to the opposite
 * crossing and calls back, so starts and ends of idleness alternate.
 */
#include "platform/x11/ScreenSaverIdleSource.h"

#include <QSocketNotifier>
#include <QTimer>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/extensions/sync.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorlune::x11 {

namespace {

// The low word goes in unsigned and the high word carries the sign: 300000 becomes high 0, low
// 300000, and -1 becomes high -1, low 0xffffffff.
XSyncValue syncValue(qint64 value)
{
    XSyncValue result;
    XSyncIntsToValue(&result, unsigned(value & 0xffffffff), int(value >> 32));
    return result;
}

qint64 fromSyncValue(const XSyncValue &value)
{
    return (qint64(XSyncValueHigh32(value)) << 32) | qint64(XSyncValueLow32(value));
}

// The server's counter of milliseconds since the last input, when it has one.
XSyncCounter idleTimeCounter(Display *display)
{
    int count = 0;
    XSyncSystemCounter *counters = XSyncListSystemCounters(display, &count);
    XSyncCounter found = None;
    for (int i = 0; i < count && !found; ++i) {
        if (std::strcmp(counters[i].name, "IDLETIME") == 0)
            found = counters[i].counter;
    }
    if (counters)
        XSyncFreeSystemCounterList(counters);
    return found;
}

} // namespace

std::unique_ptr<ScreenSaverIdleSource> ScreenSaverIdleSource::open(const QByteArray &displayName)
{
    Display *display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!display)
        return nullptr;
    int eventBase = 0, errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::unique_ptr<ScreenSaverIdleSource>(new ScreenSaverIdleSource(display));
}

ScreenSaverIdleSource::ScreenSaverIdleSource(Display *display) : m_display(display)
{
    int errorBase = 0, major = 0, minor = 0;
    // The event base filled in here is what readEvents adds to XSyncAlarmNotify to recognise alarm
    // events.
    if (XSyncQueryExtension(m_display, &m_syncEventBase, &errorBase) && XSyncInitialize(m_display, &major, &minor))
        m_idleCounter = idleTimeCounter(m_display);
}

ScreenSaverIdleSource::~ScreenSaverIdleSource()
{
    // The notifier watches the connection's descriptor, so it goes before the connection closes.
    // Reads still queued by readQueuedLater are dropped with it, as it is their context object.
    m_notifier.reset();
    XCloseDisplay(m_display);
}

double ScreenSaverIdleSource::secondsSinceInput()
{
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    if (!info)
        return std::nan("");
    double seconds = std::nan("");
    if (XScreenSaverQueryInfo(m_display, DefaultRootWindow(m_display), info))
        seconds = double(info->idle) / 1000.0;
    XFree(info);
    readQueuedLater();
    return seconds;
}

bool ScreenSaverIdleSource::watchThreshold(std::optional<double> threshold, std::function<void(bool)> crossed)
{
    if (!threshold) {
        if (m_alarm)
            XSyncDestroyAlarm(m_display, m_alarm);
        // With no alarm id, readEvents skips notifications of the destroyed alarm that are still
        // on their way.
        m_alarm = 0;
        m_crossed = {};
        XFlush(m_display);
        return true;
    }
    if (!m_idleCounter)
        return false;
    if (!m_notifier) {
        m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { readEvents(); });
    }
    m_crossed = std::move(crossed);
    // A threshold below a millisecond would make the alarm for its end unreachable.
    const double seconds = std::isfinite(*threshold) ? std::clamp(*threshold, 0.0, 1e9) : 0.0;
    m_thresholdMs = std::max<qint64>(std::llround(seconds * 1000.0), 2);
    // Idle or not, the caller's own reading tells now; the alarm waits for the next change.
    arm(true);
    return true;
}

void ScreenSaverIdleSource::arm(bool forIdle)
{
    XSyncAlarmAttributes attributes{};
    attributes.trigger.counter = m_idleCounter;
    attributes.trigger.value_type = XSyncAbsolute;
    // A comparison with no delta fires once, even when already true, then rests until changed.
    attributes.trigger.test_type = forIdle ? XSyncPositiveComparison : XSyncNegativeComparison;
    // The two tests never hold for the same value: with 300 s, idleness starts at 300000 ms or
    // more and ends at 299999 ms or less.
    attributes.trigger.wait_value = syncValue(forIdle ? m_thresholdMs : m_thresholdMs - 1);
    attributes.delta = syncValue(0);
    attributes.events = True;
    const unsigned long mask =
        XSyncCACounter | XSyncCAValueType | XSyncCATestType | XSyncCAValue | XSyncCADelta | XSyncCAEvents;
    if (m_alarm)
        XSyncChangeAlarm(m_display, m_alarm, mask, &attributes);
    else
        m_alarm = XSyncCreateAlarm(m_display, mask, &attributes);
    XFlush(m_display);
}

void ScreenSaverIdleSource::readEvents()
{
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type != m_syncEventBase + XSyncAlarmNotify)
            continue;
        const auto &notify = reinterpret_cast<const XSyncAlarmNotifyEvent &>(event);
        if (notify.alarm != m_alarm || notify.state == XSyncAlarmDestroyed || !m_alarm)
            continue;
        // The counter's value says which way it crossed; the next alarm waits for the other way.
        const bool idle = fromSyncValue(notify.counter_value) >= m_thresholdMs;
        // A notification at 300004 ms against a threshold of 300000 means idle, so the alarm now
        // waits for 299999 or less.
        arm(!idle);
        if (m_crossed)
            m_crossed(idle);
    }
}

void ScreenSaverIdleSource::readQueuedLater()
{
    // A reply read from the socket can bring events along into Xlib's queue, and the notifier
    // won't fire for bytes already read. The zero timer leaves them to the event loop, so the
    // callback doesn't run inside secondsSinceInput.
    if (m_notifier && XEventsQueued(m_display, QueuedAlready) > 0)
        QTimer::singleShot(0, m_notifier.get(), [this] { readEvents(); });
}

} // namespace vorlune::x11
