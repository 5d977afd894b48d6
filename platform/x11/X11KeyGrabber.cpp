/*
 * Turns key combinations into X key grabs and emits pressed() once for each physical press. grab()
 * takes a combination on the root window and then on the top-level windows; readEvents() receives
 * the resulting keys and keeps the grabs in step as windows come, go or are put into frames. Keys
 * typed into the application's own windows come through nativeEventFilter() instead. Both paths
 * look the key up in m_grabs and share m_downKeycodes, which tells a new press from auto-repeat.
 * The connection is Xlib's, with XCB used on it for requests whose errors must be caught one by
 * one.
 */
#include "platform/x11/X11KeyGrabber.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <algorithm>
#include <xcb/xcb.h>

namespace vorlune::x11 {

namespace {

// The modifiers a combination can ask for. Caps Lock, Num Lock and the mouse button bits of an
// event's state are left out, so they do not affect the match.
constexpr quint32 significantXModifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// Finds the modifier bit that Num Lock is bound to, as it differs between keymaps. The map has 8
// rows of max_keypermod keycodes; Num Lock in row 4 gives 1 << 4 = 16, which is Mod2. The result
// is 0 if no key carries Num Lock. Testing `numLock` matters because unused slots hold 0 and would
// match a missing key.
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
    // Without this the server reports a held key as pairs of release and press, and each release
    // would clear the key from m_downKeycodes, making every repeat look like a new press.
    XkbSetDetectableAutoRepeat(m_display, True, &supported);
    m_numLockMask = numLockMask(m_display);
    const Window root = DefaultRootWindow(m_display);
    // Selected before followTopLevels() reads the existing windows: one created in between is then
    // reported by an event rather than missed, and one seen both ways does no harm in a set.
    XSelectInput(m_display, root, KeyPressMask | KeyReleaseMask | SubstructureNotifyMask | PropertyChangeMask);
    // A key let go where this connection does not hear it (in a window that the
    // shortcut showed, say) is still seen as raw input, so that its next press is
    // not taken for auto-repeat. From 2.1 on, raw events come during other grabs.
    int event = 0, error = 0, major = 2, minor = 2;
    if (XQueryExtension(m_display, "XInputExtension", &m_inputOpcode, &event, &error)
        && XIQueryVersion(m_display, &major, &minor) == Success) {
        unsigned char mask[XIMaskLen(XI_RawKeyRelease)] = {};
        XISetMask(mask, XI_RawKeyRelease);
        XIEventMask eventMask{XIAllMasterDevices, int(sizeof(mask)), mask};
        XISelectEvents(m_display, root, &eventMask, 1);
    } else {
        // No extension has this opcode, so readEvents() takes no generic event for raw input.
        m_inputOpcode = -1;
    }
    // The low bits of an X id are chosen by the client and the rest tell which client it is. The
    // mask separates the two in ownedByWindowManager().
    m_resourceMask = xcb_get_setup(XGetXCBConnection(m_display))->resource_id_mask;
    m_windowManagerCheck = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
    followTopLevels();
    // Must come before listenOn(), which selects windows by the owner found here.
    followWindowManager();
    listenOn(m_topLevels.values());
    xcb_connection_t *connection = XGetXCBConnection(m_display);
    // Input-only and never mapped; keyboardHeld() names it when it asks for the keyboard.
    m_unshownWindow = xcb_generate_id(connection);
    xcb_create_window(connection, 0, m_unshownWindow, xcb_window_t(root), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_flush(connection);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(this);
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11KeyGrabber::readEvents);
}

X11KeyGrabber::~X11KeyGrabber()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    // The notifier watches the connection's socket, so it goes before XCloseDisplay closes that
    // descriptor.
    m_notifier.reset();
    if (m_display)
        XCloseDisplay(m_display);
}

// Gives nullopt when there is no connection, when the function modifier is asked for, as no X
// modifier is mapped to it here, or when no key on the current keyboard produces the keysym.
// Option becomes Mod1 and command Mod4.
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

// A grab matches the modifier state exactly, so each state of the two locks needs its own. For
// Control (4) with Num Lock on 16 the list is 4, 6, 20 and 22. Without a Num Lock bit two variants
// coincide with the others, and the duplicate test leaves 4 and 6.
QList<quint32> X11KeyGrabber::variants(const Grab &grab) const
{
    QList<quint32> all;
    for (const quint32 variant : {quint32(0), quint32(LockMask), m_numLockMask, m_numLockMask | LockMask}) {
        if (!all.contains(grab.xModifiers | variant))
            all.append(grab.xModifiers | variant);
    }
    return all;
}

// All or nothing on the root: if one variant is refused, those already taken are given back and
// m_grabs stays as it was. Asking again for a combination already held succeeds without a request.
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
    // The root alone decides success; grabOn() reports no refusal on a single top-level window.
    grabOn(m_topLevels.values(), {*grab});
    return {};
}

void X11KeyGrabber::release(KeyCombination combination)
{
    const auto it = m_grabs.constFind(combination);
    if (it == m_grabs.constEnd())
        return;
    // Copied, because erasing the entry ends the iterator's validity while the keycode and
    // modifiers are still needed for the requests below.
    const Grab grab = *it;
    m_grabs.erase(it);
    xcb_connection_t *connection = XGetXCBConnection(m_display);
    const xcb_window_t root = xcb_window_t(DefaultRootWindow(m_display));
    for (const quint32 mods : variants(grab))
        xcb_ungrab_key(connection, xcb_keycode_t(grab.keycode), root, uint16_t(mods));
    xcb_flush(connection);
    releaseOn(m_topLevels.values(), {grab});
}

// Sends all requests before checking the first, so the whole batch waits for about one round trip:
// 30 windows with 2 grabs of 4 variants make 240 requests. The errors are collected and dropped
// because a window may vanish at any moment; left unchecked, they would turn up among the
// connection's events.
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
    // The array lies inside the reply, so it is valid until free(tree) and is not freed by itself.
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
        m_topLevels.insert(children[i]);
    free(tree);
}

void X11KeyGrabber::followWindowManager()
{
    // The window the root names, when it names itself too, as the standard asks:
    // a name left behind by a window manager gone is not taken.
    xcb_connection_t *connection = XGetXCBConnection(m_display);
    const auto named = [&](xcb_window_t window) -> xcb_window_t {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, xcb_atom_t(m_windowManagerCheck), XCB_ATOM_WINDOW, 0, 1),
            nullptr);
        xcb_window_t found = XCB_NONE;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == sizeof(xcb_window_t))
            found = *static_cast<const xcb_window_t *>(xcb_get_property_value(reply));
        free(reply);
        return found;
    };
    const xcb_window_t check = named(xcb_window_t(DefaultRootWindow(m_display)));
    // Keeps the client part of the id, not the window, so that any window made by the same client
    // can be recognised. Without a valid name the value is cleared and no window counts as the
    // window manager's.
    if (check != XCB_NONE && named(check) == check)
        m_windowManager = quint32(check) & ~m_resourceMask;
    else
        m_windowManager.reset();
}

bool X11KeyGrabber::ownedByWindowManager(quint32 window) const
{
    // With a mask of 0x1FFFFF, the windows 0x0140000A and 0x01400123 both reduce to 0x01400000 and
    // so belong to the same client.
    return m_windowManager && (window & ~m_resourceMask) == *m_windowManager;
}

void X11KeyGrabber::listenOn(const QList<quint32> &windows)
{
    // Only the window manager's own windows: a key typed into an application never
    // comes here, and every key in the window manager's is the server's to give to
    // one place alone.
    xcb_connection_t *connection = XGetXCBConnection(m_display);
    // An event mask is kept per client, so setting it here leaves what the window manager selected
    // on its own window untouched.
    const uint32_t keys = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
    QList<xcb_void_cookie_t> requests;
    for (const quint32 window : windows) {
        if (ownedByWindowManager(window))
            requests.append(xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &keys));
    }
    for (const xcb_void_cookie_t request : requests)
        free(xcb_request_check(connection, request));
}

// Empties the whole queue first and gathers the window changes, then applies them in one go. The
// order of the steps after the loop matters: release, take in the arrivals, grab, look up the
// window manager, listen.
void X11KeyGrabber::readEvents()
{
    const Window root = m_display ? DefaultRootWindow(m_display) : 0;
    QList<quint32> arrived, left;
    bool windowManagerChanged = false;
    while (m_display && XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        // The body of a generic event is held apart from the event; XGetEventData fetches it and a
        // successful call must be paired with XFreeEventData.
        if (event.type == GenericEvent && event.xcookie.extension == m_inputOpcode
            && XGetEventData(m_display, &event.xcookie)) {
            if (event.xcookie.evtype == XI_RawKeyRelease)
                m_downKeycodes.remove(quint32(static_cast<const XIRawEvent *>(event.xcookie.data)->detail));
            XFreeEventData(m_display, &event.xcookie);
            continue;
        }
        if (event.type == PropertyNotify) {
            windowManagerChanged |= event.xproperty.atom == m_windowManagerCheck;
            continue;
        }
        if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
            arrived.append(quint32(event.xcreatewindow.window));
            continue;
        }
        if (event.type == DestroyNotify) {
            m_topLevels.remove(quint32(event.xdestroywindow.window));
            // A window created and destroyed within one batch is dropped here, before any grab is
            // tried on it.
            arrived.removeAll(quint32(event.xdestroywindow.window));
            continue;
        }
        if (event.type == ReparentNotify) {
            const auto window = quint32(event.xreparent.window);
            // Three cases: a window that came to the root is new; a known one that left it must
            // give up its grabs; one created and framed within this same batch has none yet, so it
            // is just taken off the list of arrivals.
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
        if (event.type != KeyPress || event.xkey.send_event)
            continue; // a key a program sent is never a shortcut
        const auto combination = grabbed(event.xkey.keycode, event.xkey.state);
        if (!combination || m_downKeycodes.contains(event.xkey.keycode))
            continue; // another key, or auto-repeat of a held one
        m_downKeycodes.insert(event.xkey.keycode);
        emit pressed(*combination);
    }
    // A window the window manager puts into a frame leaves the root: the frame
    // holds the grabs from then on.
    releaseOn(left, m_grabs.values());
    // m_grabs is read after the loop, so a combination grabbed or released by a slot of pressed()
    // is already reflected for the arrivals.
    for (const quint32 window : std::as_const(arrived))
        m_topLevels.insert(window);
    // Comes after the release: a window that left the root and returned within one batch is in
    // both lists and must end up with its grabs.
    grabOn(arrived, m_grabs.values());
    if (windowManagerChanged)
        followWindowManager();
    // With a new window manager, windows passed over earlier may now be its own, so all are gone
    // through again; the arrivals are among them by now.
    listenOn(windowManagerChanged ? m_topLevels.values() : arrived);
}

std::optional<KeyCombination> X11KeyGrabber::grabbed(quint32 keycode, quint32 state) const
{
    // For Control with Num Lock the state is 4 | 16 = 20, and the mask brings it back to 4, the
    // value stored in the grab.
    const quint32 mods = state & significantXModifiers;
    const auto it = std::find_if(m_grabs.constBegin(), m_grabs.constEnd(), [&](const Grab &grab) {
        return grab.keycode == keycode && grab.xModifiers == mods;
    });
    return it == m_grabs.constEnd() ? std::nullopt : std::optional(it.key());
}

bool X11KeyGrabber::keyboardHeld()
{
    // The server answers that the keyboard is held before it looks whether the
    // window is shown: a window never shown never takes the keyboard.
    xcb_connection_t *connection = XGetXCBConnection(m_display);
    xcb_grab_keyboard_reply_t *reply = xcb_grab_keyboard_reply(
        connection,
        xcb_grab_keyboard(connection, 0, m_unshownWindow, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    // This status means another client has the keyboard. The application's Qt connection counts as
    // another client, since this class has its own. A missing reply counts as not held.
    const bool held = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS)
        xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    free(reply);
    // Events read meanwhile wait in the connection, where the socket no longer
    // announces them.
    if (XEventsQueued(m_display, QueuedAfterReading))
        QMetaObject::invokeMethod(this, &X11KeyGrabber::readEvents, Qt::QueuedConnection);
    return held;
}

bool X11KeyGrabber::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // A combination pressed in one of Vorlune's windows went past every grab, unless
    // a window of Vorlune's holds the keyboard (the shortcut recorder, a menu): then
    // the key is that window's. A key a program sent is never a shortcut.
    if (!m_display || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The whole byte is compared, including the top bit that marks an event sent by a program:
    // such a key press has type 130 instead of 2 and is passed over.
    if (event->response_type != XCB_KEY_PRESS && event->response_type != XCB_KEY_RELEASE)
        return false;
    const auto *key = static_cast<const xcb_key_press_event_t *>(message);
    // The release is noted but still handed on to Qt, as the widget with the focus may be waiting
    // for it.
    if (event->response_type == XCB_KEY_RELEASE) {
        m_downKeycodes.remove(key->detail);
        return false;
    }
    // The lookup is local and comes first; keyboardHeld() costs a round trip to the server and is
    // asked just for keys that match a grab.
    const auto combination = grabbed(key->detail, key->state);
    if (!combination || keyboardHeld())
        return false;
    // Auto-repeat of a held key emits nothing, yet it is swallowed like the first press, so the
    // repeats do not end up as text in the window.
    if (!m_downKeycodes.contains(key->detail)) {
        m_downKeycodes.insert(key->detail);
        emit pressed(*combination);
    }
    return true;
}

} // namespace vorlune::x11

#include "moc_X11KeyGrabber.cpp"
