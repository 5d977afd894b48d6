// The least a Qt 6 program does to show a full-screen window on a global key: grab the
// key on the root window, show a dark window that fills the screen, hide it on the
// same key. What the Board's opening is measured against.
//
// With --tray it also shows a tray icon, and SIGTERM ends it through its event loop, as
// a program that saves its work at quit must end: what Vorlune's quit is measured
// against.
#include "AnchorTrayIcon.h"

#include <QApplication>
#include <QPainter>
#include <QSocketNotifier>
#include <QWidget>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int termination[2] = {-1, -1};

void onTermination(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(termination[1], &byte, 1);
}

class DarkScreen : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(24, 24, 28));
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Anchor"));
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QSystemTrayIcon icon;
    if (argc > 1 && std::strcmp(argv[1], "--tray") == 0)
        showAnchorTrayIcon(icon);
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, termination);
    QSocketNotifier ending(termination[0], QSocketNotifier::Read);
    QObject::connect(&ending, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action {};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);

    DarkScreen screen;
    screen.setWindowTitle(QStringLiteral("Anchor Board"));
    screen.winId();

    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const KeyCode key = XKeysymToKeycode(display, XK_1);
    const Window root = DefaultRootWindow(display);
    for (const unsigned int locks : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
        XGrabKey(display, key, Mod1Mask | locks, root, False, GrabModeAsync, GrabModeAsync);
    XFlush(display);
    QSocketNotifier notifier(ConnectionNumber(display), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != KeyPress)
                continue;
            if (screen.isVisible()) {
                screen.hide();
            } else {
                screen.showFullScreen();
                screen.activateWindow();
            }
        }
    });
    return app.exec();
}
