#include "platform/x11/X11KeyGrabber.h"

#include <QSocketNotifier>
#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace vorlune::x11 {

namespace {

constexpr quint32 significantXModifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

quint32 numLockMask(Display *display)
{
    quint32 mask = 0;
    XModifierKeymap *map = XGetModifierMapping(display);
    if (!map)
        return 0;
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    for (int m = 0; m < 8 && numLock; ++m) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (map->modifiermap[m * map->max_keypermod + k] == numLock)
                mask = quint32(1) << m;
        }
    }
    XFreeModifiermap(map);
    return mask;
}

} // namespace

X11KeyGrabber::X11KeyGrabber(QObject *parent) : KeyGrabber(parent), m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        return;
    Bool supported = False;
    XkbSetDetectableAutoRepeat(m_display, True, &supported);
    m_numLockMask = numLockMask(m_display);
    XSelectInput(m_display, DefaultRootWindow(m_display), KeyPressMask | KeyReleaseMask);
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11KeyGrabber::readEvents);
}

X11KeyGrabber::~X11KeyGrabber()
{
    m_notifier.reset();
    if (m_display)
        XCloseDisplay(m_display);
}

std::optional<X11KeyGrabber::Grab> X11KeyGrabber::toX(KeyCombination combination) const
{
    if (!m_display || (combination.modifiers & modifier::function))
        return std::nullopt;
    const KeyCode keycode = XKeysymToKeycode(m_display, KeySym(combination.keysym));
    if (!keycode)
        return std::nullopt;
    quint32 mods = 0;
    if (combination.modifiers & modifier::shift)
        mods |= ShiftMask;
    if (combination.modifiers & modifier::control)
        mods |= ControlMask;
    if (combination.modifiers & modifier::option)
        mods |= Mod1Mask;
    if (combination.modifiers & modifier::command)
        mods |= Mod4Mask;
    return Grab{keycode, mods};
}

std::expected<void, QString> X11KeyGrabber::grab(KeyCombination combination)
{
    if (m_grabs.contains(combination))
        return {};
    const auto grab = toX(combination);
    if (!grab)
        return std::unexpected(QStringLiteral("This key combination cannot be used on this keyboard."));

    // Checked requests through XCB report BadAccess for this grab alone, without
    // a process-wide Xlib error handler.
    xcb_connection_t *connection = XGetXCBConnection(m_display);
    const xcb_window_t root = xcb_window_t(DefaultRootWindow(m_display));
    const quint32 variants[] = {0, LockMask, m_numLockMask, m_numLockMask | LockMask};
    QList<quint32> taken;
    for (quint32 variant : variants) {
        const quint32 mods = grab->xModifiers | variant;
        if (taken.contains(mods))
            continue;
        xcb_generic_error_t *error = xcb_request_check(
            connection, xcb_grab_key_checked(connection, 0, root, uint16_t(mods), xcb_keycode_t(grab->keycode),
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
            free(error);
            for (quint32 undo : taken)
                xcb_ungrab_key(connection, xcb_keycode_t(grab->keycode), root, uint16_t(undo));
            xcb_flush(connection);
            return std::unexpected(QStringLiteral("Another program already uses this key combination."));
        }
        taken.append(mods);
    }
    m_grabs.insert(combination, *grab);
    return {};
}

void X11KeyGrabber::release(KeyCombination combination)
{
    const auto it = m_grabs.constFind(combination);
    if (it == m_grabs.constEnd())
        return;
    const Grab grab = *it;
    m_grabs.erase(it);
    xcb_connection_t *connection = XGetXCBConnection(m_display);
    const xcb_window_t root = xcb_window_t(DefaultRootWindow(m_display));
    for (quint32 variant : {quint32(0), quint32(LockMask), m_numLockMask, m_numLockMask | LockMask})
        xcb_ungrab_key(connection, xcb_keycode_t(grab.keycode), root, uint16_t(grab.xModifiers | variant));
    xcb_flush(connection);
}

void X11KeyGrabber::readEvents()
{
    while (m_display && XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == KeyRelease) {
            m_downKeycodes.remove(event.xkey.keycode);
            continue;
        }
        if (event.type != KeyPress)
            continue;
        if (m_downKeycodes.contains(event.xkey.keycode))
            continue; // auto-repeat of a held key
        m_downKeycodes.insert(event.xkey.keycode);
        const quint32 mods = event.xkey.state & significantXModifiers;
        for (auto it = m_grabs.constBegin(); it != m_grabs.constEnd(); ++it) {
            if (it->keycode == event.xkey.keycode && it->xModifiers == mods) {
                emit pressed(it.key());
                break;
            }
        }
    }
}

} // namespace vorlune::x11
