#include "platform/x11/RawInputMonitor.h"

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
    int major = 2, minor = 0;
    if (!XQueryExtension(display, "XInputExtension", &m_opcode, &event, &error)
        || XIQueryVersion(display, &major, &minor) != Success) {
        XCloseDisplay(display);
        return false;
    }

    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask, XI_RawKeyPress);
    XISetMask(mask, XI_RawKeyRelease);
    XISetMask(mask, XI_RawButtonPress);
    XIEventMask eventMask{XIAllMasterDevices, int(sizeof(mask)), mask};
    XISelectEvents(display, DefaultRootWindow(display), &eventMask, 1);
    XFlush(display);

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
    while (m_display && XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        XGenericEventCookie *cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != m_opcode || !XGetEventData(m_display, cookie))
            continue;
        const auto *raw = static_cast<const XIRawEvent *>(cookie->data);
        const quint32 detail = quint32(raw->detail);
        switch (cookie->evtype) {
        case XI_RawKeyPress:
            if (m_modifierOfKeycode.contains(detail)) {
                const quint32 before = currentFlags();
                m_heldModifierKeys.insert(detail);
                if (currentFlags() != before)
                    emit flagsChanged(currentFlags());
            } else {
                emit otherActivity();
            }
            break;
        case XI_RawKeyRelease:
            if (m_heldModifierKeys.contains(detail)) {
                const quint32 before = currentFlags();
                m_heldModifierKeys.remove(detail);
                if (currentFlags() != before)
                    emit flagsChanged(currentFlags());
            }
            break;
        case XI_RawButtonPress:
            emit otherActivity(); // clicks and scroll steps (buttons 4 to 7) alike
            break;
        default:
            break;
        }
        XFreeEventData(m_display, cookie);
    }
}

} // namespace vorlune::x11
