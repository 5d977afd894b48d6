// The least a Qt 6 program does to show a full-screen window on a global key: grab the
// key on the root window, show a dark window that fills the screen, hide it on the
// same key. What the Board's opening is measured against.
#include <QApplication>
#include <QPainter>
#include <QSocketNotifier>
#include <QWidget>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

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
