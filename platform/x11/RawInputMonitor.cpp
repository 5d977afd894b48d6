#include "platform/x11/RawInputMonitor.h"

#include "core/common/AssignChanged.h"
#include "core/common/ModifierFlags.h"

#include <QSocketNotifier>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

namespace vorlune::x11 {

namespace {

quint32 modifierOfKeysym(KeySym keysym)
{
    switch (keysym) {
    case XK_Shift_L:
    case XK_Shift_R:
        return modifier::shift;
    case XK_Control_L:
    case XK_Control_R:
        return modifier::control;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift:
        return modifier::option;
    case XK_Super_L:
    case XK_Super_R:
    case XK_Hyper_L:
    case XK_Hyper_R:
        return modifier::command;
    default:
        return 0;
    }
}

bool isLockKey(KeySym keysym)
{
    return keysym == XK_Caps_Lock || keysym == XK_Num_Lock || keysym == XK_Scroll_Lock || keysym == XK_Shift_Lock;
}

} // namespace

RawInputMonitor::RawInputMonitor(QObject *parent) : InputMonitor(parent) {}

RawInputMonitor::~RawInputMonitor()
{
    stop();
}

bool RawInputMonitor::start()
{
    if (m_display)
        return true;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int event = 0, error = 0;
    // From 2.1 on, raw events arrive while another program grabs the pointer,
    // as a window manager does while it moves a window.
    int major = 2, minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &m_opcode, &event, &error)
        || XIQueryVersion(display, &major, &minor) != Success) {
        XCloseDisplay(display);
        return false;
    }


    int minKeycode = 0, maxKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    m_modifierOfKeycode.clear();
    for (int keycode = minKeycode; keycode <= maxKeycode; ++keycode) {
        const KeySym keysym = XkbKeycodeToKeysym(display, KeyCode(keycode), 0, 0);
        if (const quint32 flag = modifierOfKeysym(keysym))
            m_modifierOfKeycode.insert(quint32(keycode), flag);
        else if (isLockKey(keysym))
            m_modifierOfKeycode.insert(quint32(keycode), 0);
    }

    m_display = display;
    selectEvents();
    m_heldModifierKeys.clear();
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &RawInputMonitor::readEvents);
    return true;
}

void RawInputMonitor::stop()
{
    m_notifier.reset();
    if (m_display) {
        XCloseDisplay(m_display);
        m_display = nullptr;
    }
    m_heldModifierKeys.clear();
    m_heldButtons.clear();
    m_followingMoves = false;
}

void RawInputMonitor::setPointerWatching(bool on)
{
    if (!assignChanged(m_watchPointer, on))
        return;
    if (m_display)
        selectEvents();
}

void RawInputMonitor::selectEvents()
{
    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask, XI_RawKeyPress);
    XISetMask(mask, XI_RawKeyRelease);
    XISetMask(mask, XI_RawButtonPress);
    if (m_watchPointer) {
        XISetMask(mask, XI_RawButtonRelease);
        XISetMask(mask, XI_RawMotion);
        // A pointer moved in absolute coordinates (XTest, remote desktops, shared
        // keyboards and mice) makes no raw motion: its motion over the root window
        // is seen here, and while a window manager carries a window under its own
        // grab, the window's moves say that the pointer moved.
        XISetMask(mask, XI_Motion);
    }
    XIEventMask eventMask{XIAllMasterDevices, int(sizeof(mask)), mask};
    XISelectEvents(m_display, DefaultRootWindow(m_display), &eventMask, 1);
    m_heldButtons.clear();
    followWindowMoves();
    m_lastPointer.reset();
    XFlush(m_display);
}

void RawInputMonitor::followWindowMoves()
{
    // A window manager carries a window only while a button is held: the rest of
    // the time, the windows' comings and goings (every desktop switch shows and
    // hides some) would wake the program for nothing.
    const bool follow = m_watchPointer && !m_heldButtons.isEmpty();
    if (assignChanged(m_followingMoves, follow))
        XSelectInput(m_display, DefaultRootWindow(m_display), follow ? SubstructureNotifyMask : NoEventMask);
}

std::optional<QPoint> RawInputMonitor::pointer() const
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rootX, &rootY, &x, &y, &mask))
        return std::nullopt;
    return QPoint(rootX, rootY);
}

quint32 RawInputMonitor::currentFlags() const
{
    quint32 flags = 0;
    for (quint32 keycode : m_heldModifierKeys)
        flags |= m_modifierOfKeycode.value(keycode);
    return flags;
}

void RawInputMonitor::readEvents()
{
    // Raw motion carries no position: the pointer is asked once per batch, and
    // before a button event so that the movement before it is seen first. Only a
    // change of position is told: a window moved by a program is no movement.
    bool moved = false;
    const auto reportMove = [this, &moved] {
        if (!moved || !m_display)
            return;
        moved = false;
        const auto at = pointer();
        if (at && at != m_lastPointer) {
            m_lastPointer = at;
            emit pointerMoved(*at);
        }
    };
    // Told only when the flags the held modifier keys make change.
    const auto holdModifierKey = [this](quint32 keycode, bool held) {
        const quint32 before = currentFlags();
        if (held)
            m_heldModifierKeys.insert(keycode);
        else
            m_heldModifierKeys.remove(keycode);
        if (currentFlags() != before)
            emit flagsChanged(currentFlags());
    };
    const auto reportLeftButton = [&](quint32 button, void (InputMonitor::*signal)(QPoint)) {
        if (!m_watchPointer || button != Button1)
            return;
        reportMove();
        if (const auto at = pointer())
            emit (this->*signal)(*at);
    };
    while (m_display && XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == ConfigureNotify) {
            moved = m_watchPointer;
            continue;
        }
        XGenericEventCookie *cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != m_opcode || !XGetEventData(m_display, cookie))
            continue;
        const auto *raw = static_cast<const XIRawEvent *>(cookie->data);
        const quint32 detail = quint32(raw->detail);
        switch (cookie->evtype) {
        case XI_RawKeyPress:
            if (m_modifierOfKeycode.contains(detail))
                holdModifierKey(detail, true);
            else
                emit otherActivity();
            break;
        case XI_RawKeyRelease:
            if (m_heldModifierKeys.contains(detail))
                holdModifierKey(detail, false);
            break;
        case XI_RawButtonPress:
            emit otherActivity(); // clicks and scroll steps (buttons 4 to 7) alike
            m_heldButtons.insert(detail);
            followWindowMoves();
            reportLeftButton(detail, &InputMonitor::leftButtonPressed);
            break;
        case XI_RawButtonRelease:
            m_heldButtons.remove(detail);
            followWindowMoves();
            reportLeftButton(detail, &InputMonitor::leftButtonReleased);
            break;
        case XI_RawMotion:
        case XI_Motion:
            moved = m_watchPointer;
            break;
        default:
            break;
        }
        XFreeEventData(m_display, cookie);
    }
    reportMove();
}

} // namespace vorlune::x11

#include "moc_RawInputMonitor.cpp"
