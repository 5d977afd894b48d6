#pragma once

#include <QApplication>
#include <QPainter>
#include <QSocketNotifier>
#include <QWidget>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

// What the minimal programs share: ending through the event loop on SIGTERM, and a
// dark full-screen window shown and hidden on Alt+1, grabbed on the root window, as
// the Board answers its shortcut.
namespace anchor {

inline int termination[2] = {-1, -1};

inline void onTermination(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(termination[1], &byte, 1);
}

// SIGTERM quits the application's event loop from then on.
inline void endOnSigterm(QApplication &app)
{
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, termination);
    auto *ending = new QSocketNotifier(termination[0], QSocketNotifier::Read, &app);
    QObject::connect(ending, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action {};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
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

// The window "Anchor Board", on Alt+1 from start() on; false without a display.
class Board {
public:
    bool start()
    {
        m_screen.setWindowTitle(QStringLiteral("Anchor Board"));
        m_screen.winId();
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return false;
        const KeyCode key = XKeysymToKeycode(m_display, XK_1);
        const Window root = DefaultRootWindow(m_display);
        for (const unsigned int locks : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
            XGrabKey(m_display, key, Mod1Mask | locks, root, False, GrabModeAsync, GrabModeAsync);
        XFlush(m_display);
        m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            while (XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type != KeyPress)
                    continue;
                if (m_screen.isVisible()) {
                    m_screen.hide();
                } else {
                    m_screen.showFullScreen();
                    m_screen.activateWindow();
                }
            }
        });
        return true;
    }

private:
    DarkScreen m_screen;
    Display *m_display = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace anchor
