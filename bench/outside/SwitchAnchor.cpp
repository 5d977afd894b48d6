// The least a Qt 6 program does when the user switches desktops: follow the current
// desktop on the root window, show a small frameless card with the desktop's name
// (hidden again a second later) and put the name in a tray icon's tooltip. What
// Vorlune's CPU per switch is measured against.
#include "AnchorTrayIcon.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <functional>

namespace {

class NameCard : public QWidget {
public:
    NameCard()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                               | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput
                               | Qt::X11BypassWindowManagerHint)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setWindowTitle(QStringLiteral("Anchor name card"));
        resize(320, 80);
    }

    void setName(const QString &name)
    {
        m_name = name;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(40, 40, 46));
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, m_name);
    }

private:
    QString m_name;
};

// The UTF-8 names of the desktops, NUL-separated on the root window.
QStringList desktopNames(Display *display, Window root, Atom names, Atom utf8)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QStringList list;
    if (XGetWindowProperty(display, root, names, 0, 4096, False, utf8, &type, &format, &count, &after, &data)
            == Success
        && data && format == 8) {
        for (const QByteArray &part : QByteArray(reinterpret_cast<const char *>(data), int(count)).split('\0'))
            list.append(QString::fromUtf8(part));
    }
    if (data)
        XFree(data);
    return list;
}

long currentDesktop(Display *display, Window root, Atom current)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    long desktop = -1;
    if (XGetWindowProperty(display, root, current, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && data && format == 32 && count == 1)
        desktop = *reinterpret_cast<long *>(data);
    if (data)
        XFree(data);
    return desktop;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QSystemTrayIcon icon;
    showAnchorTrayIcon(icon);

    NameCard card;
    QTimer hide;
    hide.setSingleShot(true);
    hide.setInterval(1000);
    QObject::connect(&hide, &QTimer::timeout, &card, &QWidget::hide);

    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const Window root = DefaultRootWindow(display);
    const Atom current = XInternAtom(display, "_NET_CURRENT_DESKTOP", False);
    const Atom names = XInternAtom(display, "_NET_DESKTOP_NAMES", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XSelectInput(display, root, PropertyChangeMask);
    QStringList known = desktopNames(display, root, names, utf8);
    QSocketNotifier notifier(ConnectionNumber(display), QSocketNotifier::Read);
    std::function<void()> read = [&] {
        bool switched = false;
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != PropertyNotify)
                continue;
            if (event.xproperty.atom == names)
                known = desktopNames(display, root, names, utf8);
            switched = switched || event.xproperty.atom == current;
        }
        if (!switched)
            return;
        const long desktop = currentDesktop(display, root, current);
        const QString name = known.value(desktop);
        const QString label = name.isEmpty() ? QStringLiteral("Desktop %1").arg(desktop + 1) : name;
        card.setName(label);
        icon.setToolTip(label);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        card.move(screen.center() - card.rect().center());
        card.show();
        card.raise();
        hide.start();
        // Events read while asking for the desktop wait in Xlib's queue, unseen by the notifier.
        if (XEventsQueued(display, QueuedAlready))
            QTimer::singleShot(0, &notifier, read);
    };
    QObject::connect(&notifier, &QSocketNotifier::activated, read);
    return app.exec();
}
