#include "platform/x11/X11WindowHints.h"

#include "platform/x11/Xcb.h"

#include <QGuiApplication>
#include <QList>
#include <xcb/xcb.h>

namespace vorlune::x11 {

namespace {

xcb_connection_t *applicationConnection()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

void setCardinals(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                  const QList<quint32> &values)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 32, quint32(values.size()),
                        values.constData());
}

} // namespace

void prepareToMap(quint32 window, const WindowHints &hints)
{
    xcb_connection_t *connection = applicationConnection();
    if (!connection || window == 0)
        return;
    const auto atoms = xcb::internAtoms(connection, {"_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN",
                                                     "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                                                     "_NET_WM_DESKTOP"});
    const xcb_atom_t state = atoms[0];
    // Keep what is there: the toolkit adds its own states (above others) when it maps.
    QList<quint32> states =
        xcb::cardinals(xcb::reply(connection, xcb::request(connection, window, state, XCB_ATOM_ATOM)), XCB_ATOM_ATOM)
            .value_or(QList<quint32>());
    const auto add = [&](xcb_atom_t atom) {
        if (!states.contains(atom))
            states.append(atom);
    };
    if (hints.fullScreen)
        add(atoms[1]);
    if (hints.skipTaskbar) {
        add(atoms[2]);
        add(atoms[3]);
    }
    setCardinals(connection, window, state, XCB_ATOM_ATOM, states);
    if (hints.desktop)
        setCardinals(connection, window, atoms[4], XCB_ATOM_CARDINAL, {*hints.desktop});
    xcb_flush(connection);
}

} // namespace vorlune::x11
