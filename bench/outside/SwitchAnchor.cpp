// The least a Qt 6 program does when the user switches desktops: follow the current
// desktop on the root window, show a small frameless card with the desktop's name
// (hidden again a second later) and put the name in a tray icon's tooltip. What
// Vorlune's CPU per switch is measured against.
//
// With --kept DATABASE it also does the rest of what Vorlune's switch must: draws the
// desktop's number on its colour as the tray icon, checks the desktop in the tray
// icon's menu, reads which application has the focus (the active window's class),
// and writes the switch with it to an SQLite database as Vorlune's time tracking does
// (write-ahead log, one commit that ends the row before and adds the new one).
#include "AnchorTrayIcon.h"

#include <QApplication>
#include <QDateTime>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstring>
#include <functional>
#include <sqlite3.h>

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

// A window's property as read: its bytes, its format (8 or 32) and how many items.
struct Property {
    QByteArray bytes;
    int format = 0;
    unsigned long count = 0;
};

Property readProperty(Display *display, Window window, Atom property, Atom type, long length)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    Property read;
    if (XGetWindowProperty(display, window, property, 0, length, False, type, &actual, &format, &count, &after, &data)
            == Success
        && data) {
        const unsigned long size = format == 32 ? count * sizeof(long) : format == 16 ? count * sizeof(short) : count;
        read = Property{QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), format, count};
    }
    if (data)
        XFree(data);
    return read;
}

// A property holding one 32-bit value; `none` when it holds anything else.
long readLong(Display *display, Window window, Atom property, Atom type, long none)
{
    const Property read = readProperty(display, window, property, type, 1);
    if (read.format != 32 || read.count != 1)
        return none;
    long value = 0;
    std::memcpy(&value, read.bytes.constData(), sizeof value);
    return value;
}

// The UTF-8 names of the desktops, NUL-separated on the root window.
QStringList desktopNames(Display *display, Window root, Atom names, Atom utf8)
{
    QStringList list;
    const Property read = readProperty(display, root, names, utf8, 4096);
    if (read.format == 8) {
        for (const QByteArray &part : read.bytes.split('\0'))
            list.append(QString::fromUtf8(part));
    }
    return list;
}

long currentDesktop(Display *display, Window root, Atom current)
{
    return readLong(display, root, current, XA_CARDINAL, -1);
}

// The class of the window that has the focus: the application time is spent in.
QString focusedApplication(Display *display, Window root, Atom active)
{
    const auto window = Window(readLong(display, root, active, XA_WINDOW, None));
    if (window == None)
        return {};
    const Property read = readProperty(display, window, XA_WM_CLASS, XA_STRING, 256);
    return read.format == 8 ? QString::fromLatin1(read.bytes.split('\0').value(1)) : QString();
}

// The tray icon Vorlune draws for a desktop: its number on its colour.
QIcon numberIcon(long desktop)
{
    QPixmap picture(22, 22);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromHsv(int(desktop * 47 % 360), 150, 200));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 1, 20, 20), 4, 4);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, QString::number(desktop + 1));
    painter.end();
    return QIcon(picture);
}

// Each switch as one row of time spent on a desktop, the row before ended in the same commit.
class SwitchLog {
public:
    bool open(const char *path)
    {
        if (sqlite3_open(path, &m_db) != SQLITE_OK)
            return false;
        sqlite3_exec(m_db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                           "CREATE TABLE IF NOT EXISTS intervals (id INTEGER PRIMARY KEY, desktop TEXT NOT NULL,"
                           " startedAt TEXT NOT NULL, endedAt TEXT)",
                     nullptr, nullptr, nullptr);
        return sqlite3_prepare_v2(m_db, "INSERT INTO intervals (desktop, startedAt) VALUES (?, ?)", -1, &m_insert,
                                  nullptr)
                   == SQLITE_OK
            && sqlite3_prepare_v2(m_db, "UPDATE intervals SET endedAt = ? WHERE id = ?", -1, &m_end, nullptr)
                   == SQLITE_OK;
    }

    void write(const QString &desktop, const QString &application)
    {
        const QByteArray name = (desktop + QLatin1Char('/') + application).toUtf8();
        const QByteArray now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8();
        sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (m_last) {
            sqlite3_bind_text(m_end, 1, now.constData(), int(now.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(m_end, 2, m_last);
            sqlite3_step(m_end);
            sqlite3_reset(m_end);
        }
        sqlite3_bind_text(m_insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_insert, 2, now.constData(), int(now.size()), SQLITE_TRANSIENT);
        sqlite3_step(m_insert);
        sqlite3_reset(m_insert);
        m_last = sqlite3_last_insert_rowid(m_db);
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    sqlite3_stmt *m_end = nullptr;
    sqlite3_int64 m_last = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QSystemTrayIcon icon;
    showAnchorTrayIcon(icon);
    const QStringList arguments = QApplication::arguments();
    const qsizetype keptAt = arguments.indexOf(QStringLiteral("--kept"));
    SwitchLog log;
    const bool keeps = keptAt > 0 && keptAt + 1 < arguments.size();
    if (keeps && !log.open(arguments[keptAt + 1].toLocal8Bit().constData()))
        return 1;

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
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    XSelectInput(display, root, PropertyChangeMask);
    QStringList known = desktopNames(display, root, names, utf8);
    QMenu menu;
    QList<QAction *> desktopActions;
    if (keeps) {
        for (int desktop = 0; desktop < 16; ++desktop) {
            QAction *action = menu.addAction(known.value(desktop, QStringLiteral("Desktop %1").arg(desktop + 1)));
            action->setCheckable(true);
            desktopActions.append(action);
        }
        icon.setContextMenu(&menu);
    }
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
        if (keeps) {
            icon.setIcon(numberIcon(desktop));
            for (qsizetype shown = 0; shown < desktopActions.size(); ++shown)
                desktopActions[shown]->setChecked(shown == desktop);
            log.write(label, focusedApplication(display, root, active));
        }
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
