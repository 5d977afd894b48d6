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
    XSelectInput(m_display, DefaultRootWindow(m_display), KeyPressMask | KeyReleaseMask | SubstructureNotifyMask);
    followTopLevels();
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

QList<quint32> X11KeyGrabber::variants(const Grab &grab) const
{
    QList<quint32> all;
    for (const quint32 variant : {quint32(0), quint32(LockMask), m_numLockMask, m_numLockMask | LockMask}) {
        if (!all.contains(grab.xModifiers | variant))
            all.append(grab.xModifiers | variant);
    }
    return all;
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
    QList<quint32> taken;
    for (const quint32 mods : variants(*grab)) {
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
    grabOn(m_topLevels.values(), {*grab});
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
    for (const quint32 mods : variants(grab))
        xcb_ungrab_key(connection, xcb_keycode_t(grab.keycode), root, uint16_t(mods));
    xcb_flush(connection);
    releaseOn(m_topLevels.values(), {grab});
}

void X11KeyGrabber::grabOn(const QList<quint32> &windows, const QList<Grab> &grabs)
{
    xcb_connection_t *connection = XGetXCBConnection(m_display);
    QList<xcb_void_cookie_t> requests;
    for (const quint32 window : windows) {
        for (const Grab &grab : grabs) {
            for (const quint32 mods : variants(grab))
                requests.append(xcb_grab_key_checked(connection, 0, window, uint16_t(mods),
                                                     xcb_keycode_t(grab.keycode), XCB_GRAB_MODE_ASYNC,
                                                     XCB_GRAB_MODE_ASYNC));
        }
    }
    for (const xcb_void_cookie_t request : requests)
        free(xcb_request_check(connection, request));
}

void X11KeyGrabber::releaseOn(const QList<quint32> &windows, const QList<Grab> &grabs)
{
    xcb_connection_t *connection = XGetXCBConnection(m_display);
    QList<xcb_void_cookie_t> requests;
    for (const quint32 window : windows) {
        for (const Grab &grab : grabs) {
            for (const quint32 mods : variants(grab))
                requests.append(
                    xcb_ungrab_key_checked(connection, xcb_keycode_t(grab.keycode), window, uint16_t(mods)));
        }
    }
    for (const xcb_void_cookie_t request : requests)
        free(xcb_request_check(connection, request));
}

void X11KeyGrabber::followTopLevels()
{
    xcb_connection_t *connection = XGetXCBConnection(m_display);
    const xcb_window_t root = xcb_window_t(DefaultRootWindow(m_display));
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (!tree)
        return;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
        m_topLevels.insert(children[i]);
    free(tree);
}

void X11KeyGrabber::readEvents()
{
    const Window root = m_display ? DefaultRootWindow(m_display) : 0;
    QList<quint32> arrived, left;
    while (m_display && XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
            arrived.append(quint32(event.xcreatewindow.window));
            continue;
        }
        if (event.type == DestroyNotify) {
            m_topLevels.remove(quint32(event.xdestroywindow.window));
            arrived.removeAll(quint32(event.xdestroywindow.window));
            continue;
        }
        if (event.type == ReparentNotify) {
            const auto window = quint32(event.xreparent.window);
            if (event.xreparent.parent == root)
                arrived.append(window);
            else if (m_topLevels.remove(window))
                left.append(window);
            else
                arrived.removeAll(window);
            continue;
        }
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
    // A window the window manager puts into a frame leaves the root: the frame
    // holds the grabs from then on.
    releaseOn(left, m_grabs.values());
    for (const quint32 window : std::as_const(arrived))
        m_topLevels.insert(window);
    grabOn(arrived, m_grabs.values());
}

} // namespace vorlune::x11
