#pragma once

#include <QList>
#include <optional>

// Xlib stays out of headers: its macros clash with Qt's names.
typedef struct _XDisplay Display;

namespace vorlune::x11 {

// The EWMH requests and readings the switching engines make on their own X
// connections. The caller serialises the use of a connection.
namespace desktoprequests {

using XWindow = unsigned long;

constexpr unsigned long allDesktops = 0xFFFFFFFFul;
// Source indication of a pager: the window manager honours it without focus-stealing checks.
constexpr long pagerSource = 2;

std::optional<unsigned long> rootCardinal(Display *display, const char *property);
std::optional<unsigned long> windowCardinal(Display *display, XWindow window, const char *property);
std::optional<XWindow> activeWindow(Display *display);
// _NET_CLIENT_LIST_STACKING, bottom to top.
QList<XWindow> clientsBottomToTop(Display *display);
std::optional<int> windowPid(Display *display, XWindow window);
// An ordinary application window: _NET_WM_WINDOW_TYPE normal or dialog, or none.
bool isOrdinaryWindow(Display *display, XWindow window);

void sendRootMessage(Display *display, XWindow window, const char *type, long d0, long d1 = 0, long d2 = 0,
                     long d3 = 0, long d4 = 0);
void requestCurrentDesktop(Display *display, unsigned long desktop);
void requestActiveWindow(Display *display, XWindow window);
// Waits for a PropertyNotify that makes _NET_CURRENT_DESKTOP equal `desktop`; the
// connection must have selected PropertyChangeMask on the root window.
bool waitForCurrentDesktop(Display *display, unsigned long desktop, int timeoutMs);

} // namespace desktoprequests

} // namespace vorlune::x11
