#include "platform/x11/X11GestureSink.h"

#include "platform/x11/DesktopRequests.h"

#include <X11/Xlib.h>

namespace vorlune::x11 {

namespace dr = desktoprequests;

X11GestureSink::X11GestureSink(const char *displayName)
    : m_display(XOpenDisplay(displayName))
{
    if (!m_display)
        return;
    XSelectInput(m_display, DefaultRootWindow(m_display), PropertyChangeMask);
    // Synthetic input on X11 needs the XTest and XInput2 extensions, nothing else;
    // an X server does not gain or lose extensions while a connection lasts.
    int opcode = 0;
    int event = 0;
    int error = 0;
    m_canSynthesizeInput = XQueryExtension(m_display, "XTEST", &opcode, &event, &error)
        && XQueryExtension(m_display, "XInputExtension", &opcode, &event, &error);
}

X11GestureSink::~X11GestureSink()
{
    if (m_display)
        XCloseDisplay(m_display);
}

bool X11GestureSink::canSynthesizeInput()
{
    std::lock_guard lock(m_mutex);
    return m_canSynthesizeInput;
}

std::optional<QPointF> X11GestureSink::pointerLocation()
{
    std::lock_guard lock(m_mutex);
    if (!m_display)
        return std::nullopt;
    Window root = None;
    Window child = None;
    int rootX = 0;
    int rootY = 0;
    int winX = 0;
    int winY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rootX, &rootY, &winX, &winY, &mask))
        return std::nullopt;
    return QPointF(rootX, rootY);
}

void X11GestureSink::warpPointer(QPointF location)
{
    std::lock_guard lock(m_mutex);
    if (!m_display)
        return;
    XWarpPointer(m_display, None, DefaultRootWindow(m_display), 0, 0, 0, 0, int(location.x()), int(location.y()));
    XFlush(m_display);
}

std::optional<QPointF> X11GestureSink::displayCentre(const QString &)
{
    // Every monitor shows the same desktops on X11, so no display is ever another
    // desktop's: the pointer never needs to move for a switch.
    return std::nullopt;
}

void X11GestureSink::post(const SwipeEvent &fields)
{
    if (fields.phase != 4 || fields.gestureType != 23)
        return;
    std::lock_guard lock(m_mutex);
    if (!m_display)
        return;
    if (!m_held) {
        const auto start = startingPoint();
        if (!start)
            return;
        m_held = Held{start->first, start->second, start->first};
    }
    const bool higher = fields.progress > 0;
    // A step against the first or last desktop goes nowhere.
    if (higher && m_held->target + 1 < m_held->count)
        ++m_held->target;
    else if (!higher && m_held->target > 0)
        --m_held->target;
}

void X11GestureSink::flush()
{
    std::lock_guard lock(m_mutex);
    const auto held = std::exchange(m_held, std::nullopt);
    if (!held || held->target == held->from)
        return;
    dr::requestCurrentDesktop(m_display, held->target);
    m_pending = held->target;
    m_pendingSince = std::chrono::steady_clock::now();
    ++m_unanswered;
}

std::optional<std::pair<unsigned long, unsigned long>> X11GestureSink::startingPoint()
{
    // Every desktop the window manager shows is one answered request.
    const Atom currentAtom = XInternAtom(m_display, "_NET_CURRENT_DESKTOP", False);
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == PropertyNotify && event.xproperty.atom == currentAtom && m_unanswered > 0)
            --m_unanswered;
    }
    if (m_unanswered > 0 && std::chrono::steady_clock::now() - m_pendingSince > std::chrono::milliseconds(pendingStepMs))
        m_unanswered = 0; // the window manager ignored it
    std::optional<unsigned long> current;
    if (m_unanswered > 0 && m_pending && m_count) {
        // Asked for a desktop not shown yet: go on from there, without a round trip.
        current = m_pending;
    } else {
        // Read after the events, so a desktop shown since counts in either place.
        current = dr::rootCardinal(m_display, "_NET_CURRENT_DESKTOP");
        m_count = dr::rootCardinal(m_display, "_NET_NUMBER_OF_DESKTOPS");
    }
    if (!current || !m_count || *m_count == 0 || *current >= *m_count)
        return std::nullopt;
    return std::pair{*current, *m_count};
}

} // namespace vorlune::x11
