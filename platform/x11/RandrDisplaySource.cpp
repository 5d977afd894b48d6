/*
 * Reads the monitors over an X connection of its own and gives each a lasting UUID, a number, a
 * name and a frame. Both monitors() and followEvents() drain the pending events and call refresh()
 * under m_lock, which asks the server again only after a change. The lookups by number, UUID or
 * point all go through monitors() and so share its cached list. A list that differs from the last
 * is announced with screensChanged once the lock is released.
 */
#include "platform/x11/RandrDisplaySource.h"

#include "platform/x11/XlibErrors.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <memory>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace vorlune::x11 {

namespace {

// Part of every UUID made by uuidFor(): another value here would give every monitor a new UUID,
// and any kept from before would no longer match.
const QUuid monitorNamespace = QUuid::fromString(QStringLiteral("{6f1e8c52-3b9a-4d1e-9a57-1c0d2b7e4f10}"));

struct FreeScreenResources {
    void operator()(XRRScreenResources *resources) const { XRRFreeScreenResources(resources); }
};

// XRRGetMonitors returns one block for all monitors, so a single call frees the whole array.
struct FreeMonitors {
    void operator()(XRRMonitorInfo *monitors) const { XRRFreeMonitors(monitors); }
};

// The screen's outputs and CRTCs as the server has them now, without asking the
// hardware again; freed when dropped. Empty when the server cannot give them.
std::unique_ptr<XRRScreenResources, FreeScreenResources> currentResources(Display *display)
{
    return std::unique_ptr<XRRScreenResources, FreeScreenResources>(
        XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display)));
}

} // namespace

// An empty display name becomes a null pointer, which makes XOpenDisplay use the DISPLAY
// environment variable. If the connection fails, m_display stays null and the queries answer with
// nothing.
RandrDisplaySource::RandrDisplaySource(const QByteArray &displayName)
    : m_display(XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData()))
{
    if (!m_display)
        return;
    // Xlib's default handler ends the process on a protocol error, and an output can disappear
    // between two requests, so this comes before the first of them.
    ignoreErrorsOn(m_display);
    int errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(m_display, &m_eventBase, &errorBase) || !XRRQueryVersion(m_display, &major, &minor)) {
        // Marks RandR as missing: refresh() then yields an empty list and takeEvents() discards
        // what it reads, while the pointer can still be queried.
        m_eventBase = -1;
        return;
    }
    // Monitor objects came with RandR 1.5: 1.4 falls back to reading outputs, 1.5 and 2.0 use
    // monitors.
    m_hasMonitors = major > 1 || (major == 1 && minor >= 5);
    XRRSelectInput(m_display, DefaultRootWindow(m_display),
                   RRScreenChangeNotifyMask | RROutputChangeNotifyMask | RRCrtcChangeNotifyMask);
    // A monitor made or taken away (xrandr --setmonitor, --delmonitor) is told only
    // as a configure event of the root window.
    XSelectInput(m_display, DefaultRootWindow(m_display), StructureNotifyMask);
    // Waits until the server has handled the selections, so a change after the first read cannot
    // slip by unreported.
    XSync(m_display, False);
    // Followed on the thread the application runs on; without an application
    // the monitors are read again whenever asked after a change.
    if (QCoreApplication *application = QCoreApplication::instance();
        application && application->thread() == QThread::currentThread()) {
        m_notifier = new QSocketNotifier(ConnectionNumber(m_display), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &RandrDisplaySource::followEvents);
    }
}

RandrDisplaySource::~RandrDisplaySource()
{
    // The notifier watches the connection's socket and has to go before XCloseDisplay closes it.
    // Error handling for the display is likewise undone while the pointer is still valid.
    delete m_notifier;
    if (m_display) {
        stopIgnoringErrorsOn(m_display);
        XCloseDisplay(m_display);
    }
}

QString RandrDisplaySource::uuidFor(const QByteArray &edid, const QByteArray &outputName)
{
    // The 128-byte base block identifies the monitor whichever connector it is on; extension
    // blocks are left out, so a 256-byte EDID counts by its first half. Without a full block, the
    // seed is the connector, such as "output:HDMI-1". The prefixes keep the two kinds of seed
    // apart.
    const QByteArray seed = edid.size() >= 128 ? QByteArray("edid:") + edid.left(128) : QByteArray("output:") + outputName;
    return QUuid::createUuidV5(monitorNamespace, seed).toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QString> RandrDisplaySource::monitorName(const QByteArray &edid)
{
    // This length check keeps all the descriptor reads below inside the array.
    if (edid.size() < 128)
        return std::nullopt;
    // Four 18-byte descriptors from byte 54; tag 0xFC holds the monitor name.
    for (int offset = 54; offset + 18 <= 126; offset += 18) {
        // The offsets are 54, 72, 90 and 108; the last descriptor ends at 126, just before the
        // block's final two bytes.
        const auto *d = reinterpret_cast<const unsigned char *>(edid.constData() + offset);
        if (d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == 0xFC) {
            // The text takes bytes 5 to 17 of the descriptor, closed by a newline and padded with
            // spaces if shorter: "ABC 27", a newline and six spaces give "ABC 27". A blank name
            // moves on to the next descriptor.
            QByteArray name(reinterpret_cast<const char *>(d + 5), 13);
            const qsizetype end = name.indexOf('\n');
            if (end >= 0)
                name.truncate(end);
            const QString text = QString::fromLatin1(name).trimmed();
            if (!text.isEmpty())
                return text;
        }
    }
    return std::nullopt;
}

RandrDisplaySource::Monitor RandrDisplaySource::monitorFor(const MonitorReport &report)
{
    Monitor monitor;
    const QByteArray first = report.outputs.value(0);
    // value(0) is empty when the monitor has no readable output; the monitor's own name then seeds
    // the UUID. The EDID is used only together with the first output, the one readMonitors() took
    // it from.
    monitor.uuid = first.isEmpty() ? uuidFor({}, report.name) : uuidFor(report.edid, first);
    // A monitor a user made (one half of a screen) goes by the name given to it.
    if (report.automatic)
        monitor.name = monitorName(report.edid).value_or(QString::fromLocal8Bit(first.isEmpty() ? report.name : first));
    else
        monitor.name = QString::fromLocal8Bit(report.name);
    monitor.frame = report.frame;
    monitor.builtIn = std::any_of(report.outputs.begin(), report.outputs.end(), [](const QByteArray &output) {
        return isBuiltInConnector(QString::fromLatin1(output));
    });
    return monitor;
}

QByteArray RandrDisplaySource::edidOf(unsigned long output)
{
    const Atom edidAtom = XInternAtom(m_display, RR_PROPERTY_RANDR_EDID, False);
    QByteArray edid;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // The length 256 counts 4-byte units, so up to 1024 bytes are returned; with format 8, count
    // is in bytes. An output without an EDID still gives Success but with type None, which leaves
    // the result empty.
    if (XRRGetOutputProperty(m_display, output, edidAtom, 0, 256, False, False, AnyPropertyType, &type, &format,
                             &count, &after, &data)
            == Success
        && type == XA_INTEGER && format == 8 && data)
        edid = QByteArray(reinterpret_cast<const char *>(data), int(count));
    // Freed apart from the test above, since data may be set even when type or format is not the
    // one wanted.
    if (data)
        XFree(data);
    return edid;
}

QList<RandrDisplaySource::MonitorReport> RandrDisplaySource::readMonitors(XRRScreenResources *resources,
                                                                         unsigned long primary)
{
    QList<MonitorReport> result;
    int count = 0;
    // True asks for active monitors only.
    const std::unique_ptr<XRRMonitorInfo[], FreeMonitors> monitors(
        XRRGetMonitors(m_display, DefaultRootWindow(m_display), True, &count));
    for (int i = 0; monitors && i < count; ++i) {
        const XRRMonitorInfo &info = monitors[i];
        MonitorReport report;
        if (char *name = XGetAtomName(m_display, info.name)) {
            report.name = name;
            XFree(name);
        }
        report.frame = QRect(info.x, info.y, info.width, info.height);
        report.automatic = info.automatic;
        report.primary = info.primary;
        for (int o = 0; o < info.noutput; ++o) {
            // Checked before the output's details are fetched, so a failed lookup cannot lose the
            // primary mark. Either the server's own flag or the primary output is enough.
            report.primary = report.primary || info.outputs[o] == primary;
            XRROutputInfo *output =
                resources ? XRRGetOutputInfo(m_display, resources, info.outputs[o]) : nullptr;
            if (!output)
                continue;
            report.outputs.append(QByteArray(output->name, output->nameLen));
            XRRFreeOutputInfo(output);
            // Reads the EDID of the first output that could be looked up, so it belongs to the
            // name at the front of the list, which monitorFor() pairs it with.
            if (report.outputs.size() == 1)
                report.edid = edidOf(info.outputs[o]);
        }
        result.append(report);
    }
    return result;
}

QList<RandrDisplaySource::MonitorReport> RandrDisplaySource::readOutputs(XRRScreenResources *resources,
                                                                        unsigned long primary)
{
    QList<MonitorReport> result;
    if (!resources)
        return result;
    for (int i = 0; i < resources->noutput; ++i) {
        XRROutputInfo *info = XRRGetOutputInfo(m_display, resources, resources->outputs[i]);
        if (!info)
            continue;
        // A connected output that is switched off has no CRTC, hence no place on the screen, and
        // is skipped.
        if (info->connection == RR_Connected && info->crtc != 0) {
            if (XRRCrtcInfo *crtc = XRRGetCrtcInfo(m_display, resources, info->crtc)) {
                const QByteArray name(info->name, info->nameLen);
                // Each lit output counts as one monitor here. It is marked automatic, so
                // monitorFor() names it from its EDID or connector.
                result.append({name, {name}, edidOf(resources->outputs[i]),
                               QRect(crtc->x, crtc->y, int(crtc->width), int(crtc->height)), true,
                               resources->outputs[i] == primary});
                XRRFreeCrtcInfo(crtc);
            }
        }
        XRRFreeOutputInfo(info);
    }
    return result;
}

bool RandrDisplaySource::takeEvents()
{
    bool changed = false;
    // Reads what the socket holds without blocking, so XNextEvent always finds an event ready. The
    // caller holds m_lock.
    while (XEventsQueued(m_display, QueuedAfterReading) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (m_eventBase < 0)
            continue;
        if (event.type == m_eventBase + RRScreenChangeNotify || event.type == m_eventBase + RRNotify
            || event.type == ConfigureNotify) {
            // Xlib caches the screen's size and updates it only when handed the event.
            XRRUpdateConfiguration(&event);
            changed = true;
        }
    }
    return changed;
}

bool RandrDisplaySource::refresh(bool changed)
{
    // The first call reads whatever changed says, and returns false: a first list is not a change
    // to announce.
    if (m_read && !changed)
        return false;
    QList<MonitorReport> reports;
    if (m_eventBase >= 0) {
        const auto resources = currentResources(m_display);
        const RROutput primary = XRRGetOutputPrimary(m_display, DefaultRootWindow(m_display));
        reports = m_hasMonitors ? readMonitors(resources.get(), primary) : readOutputs(resources.get(), primary);
    }
    // The primary monitor first, the others in the server's order.
    std::stable_partition(reports.begin(), reports.end(), [](const MonitorReport &r) { return r.primary; });
    QList<Numbered> found;
    for (const MonitorReport &report : std::as_const(reports)) {
        const Monitor monitor = monitorFor(report);
        // Numbers start at 1 and are not given back: with A as 1 and B as 2, unplugging B and
        // adding C makes C 3, and B is 2 again on its return.
        if (!m_numbers.contains(monitor.uuid))
            m_numbers.insert(monitor.uuid, quint32(m_numbers.size() + 1));
        found.append({m_numbers.value(monitor.uuid), monitor});
    }
    // The whole list is compared, so a new order, as when another monitor becomes primary, counts
    // as a difference too.
    const bool differs = m_read && found != m_monitors;
    m_monitors = found;
    m_read = true;
    return differs;
}

QList<RandrDisplaySource::Numbered> RandrDisplaySource::monitors()
{
    if (!m_display)
        return {};
    bool differs = false;
    QList<Numbered> result;
    {
        // The lock covers reading events, refreshing and copying the list, since other threads may
        // use the same connection and cache.
        std::lock_guard guard(m_lock);
        differs = refresh(takeEvents());
        result = m_monitors;
    }
    // Read here, on whichever thread asked: the event that told it was taken
    // from the connection too, so the watch on the main thread hears of it here.
    if (differs && QCoreApplication::instance())
        QMetaObject::invokeMethod(this, &RandrDisplaySource::screensChanged, Qt::QueuedConnection);
    return result;
}

void RandrDisplaySource::followEvents()
{
    bool differs = false;
    bool waiting = false;
    {
        std::lock_guard guard(m_lock);
        differs = refresh(takeEvents());
        // Events that came while the monitors were read wait in Xlib's queue,
        // where the socket notifier does not see them.
        waiting = XEventsQueued(m_display, QueuedAlready) > 0;
    }
    // Queued rather than looped, so the event loop can run other work between rounds.
    if (waiting)
        QMetaObject::invokeMethod(this, &RandrDisplaySource::followEvents, Qt::QueuedConnection);
    // Emitted outside the lock, because a directly connected slot may call screens(), which takes
    // m_lock again.
    if (differs)
        emit screensChanged();
}

QList<ScreenInfo> RandrDisplaySource::screens()
{
    QList<ScreenInfo> result;
    for (const Numbered &entry : monitors())
        result.append({entry.number, entry.monitor.name, entry.monitor.frame, entry.monitor.builtIn});
    return result;
}

std::optional<ScreenInfo> RandrDisplaySource::mainScreen()
{
    const QList<ScreenInfo> all = screens();
    if (all.isEmpty())
        return std::nullopt;
    // refresh() puts the primary monitor first; if none is marked primary, this is the first in
    // the server's order.
    return all.front();
}

// Only monitors present now are searched, so the number of an unplugged one gives nullopt although
// it stays reserved.
std::optional<QString> RandrDisplaySource::uuidForDisplayNumber(quint32 number)
{
    for (const Numbered &entry : monitors()) {
        if (entry.number == number)
            return entry.monitor.uuid;
    }
    return std::nullopt;
}

quint32 RandrDisplaySource::displayNumberForUuid(const QString &uuid)
{
    for (const Numbered &entry : monitors()) {
        if (entry.monitor.uuid.compare(uuid, Qt::CaseInsensitive) == 0)
            return entry.number;
    }
    // Means no such monitor; it cannot clash with a real number, since those start at 1.
    return 0;
}

std::optional<QRect> RandrDisplaySource::displayBounds(quint32 number)
{
    for (const Numbered &entry : monitors()) {
        if (entry.number == number)
            return entry.monitor.frame;
    }
    return std::nullopt;
}

std::optional<QPoint> RandrDisplaySource::pointerLocation()
{
    if (!m_display)
        return std::nullopt;
    std::lock_guard guard(m_lock);
    Window rootReturn = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    // Returns False when the pointer is on another X screen, where the root coordinates would not
    // apply.
    if (!XQueryPointer(m_display, DefaultRootWindow(m_display), &rootReturn, &child, &rootX, &rootY, &winX, &winY,
                       &mask))
        return std::nullopt;
    return QPoint(rootX, rootY);
}

std::optional<quint32> RandrDisplaySource::displayAtPoint(QPoint point)
{
    for (const Numbered &entry : monitors()) {
        // The right and bottom edges belong to the neighbour: a 1920-wide frame at x 0 holds 1919
        // but not 1920. Where frames overlap, as with mirrored monitors, the first in the list
        // wins, so the primary goes before the others.
        if (entry.monitor.frame.contains(point))
            return entry.number;
    }
    return std::nullopt;
}

} // namespace vorlune::x11

#include "moc_RandrDisplaySource.cpp"
