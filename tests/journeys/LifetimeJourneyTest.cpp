#include "Journey.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <csignal>
#include <iostream>

#include <X11/Xlib.h>

using namespace vorlune::test;

namespace {

class LifetimeJourney : public Journey {
protected:
    // What the tray menu lists for the desktops, in order, without their shortcuts.
    QStringList trayDesktops()
    {
        if (!openTrayMenu())
            return {};
        QStringList names;
        bool inList = false;
        for (const ScreenItem &item : menuItems()) {
            if (item.name == "Desktops") {
                inList = true;
            } else if (inList && item.role == "menu item" && !item.name.startsWith(" ")) {
                if (item.name.startsWith("Listen") || item.name.startsWith("Rename Current"))
                    break;
                names.append(item.name.section("   ", 0, 0));
            }
        }
        key("Escape");
        return names;
    }

    // What a new X session shows: desktops without Vorlune's identities on the root window.
    void forgetRootIdentities()
    {
        Display *display = desktop.display();
        for (const char *name : {"_VORLUNE_DESKTOP_UUIDS", "_VORLUNE_DESKTOP_IDS"})
            XDeleteProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False));
        XSync(display, False);
    }
};

} // namespace

TEST_F(LifetimeJourney, NamesStayOnTheirDesktopsAcrossRestartsAndSigtermSavesTheLastEdit)
{
    const QStringList uuids = startWithDesktops(4);
    ASSERT_EQ(uuids.size(), 4);

    // Named just before the session ends it.
    ASSERT_TRUE(nameFromTrayMenu(2, "Workshop"));
    ASSERT_TRUE(stopVorlune());
    EXPECT_EQ(storedName(uuids[1]), "Workshop");

    ASSERT_TRUE(startVorlune());
    EXPECT_EQ(trayDesktops(), (QStringList{"Desktop 1", "Workshop", "Desktop 3", "Desktop 4"}));
    ASSERT_TRUE(stopVorlune());

    // A new X session: the identities come back from the data folder.
    forgetRootIdentities();
    ASSERT_TRUE(startVorlune());
    EXPECT_EQ(desktopUuids(), uuids);
    EXPECT_EQ(trayDesktops(), (QStringList{"Desktop 1", "Workshop", "Desktop 3", "Desktop 4"}));
}

TEST_F(LifetimeJourney, ASecondLaunchOpensTheBoardOfTheFirst)
{
    ASSERT_TRUE(startOnDesktops(4, 0));
    QProcess *second = launchVorlune();
    ASSERT_TRUE(second->waitForFinished(endingMs));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(waitForItemNamed("Vorlune Board")) << "the first instance did not open its Board";
    EXPECT_EQ(vorlune()->state(), QProcess::Running);
    key("Escape");
}

namespace {

// Holds the X server for every other client, as a client that grabs it does: each
// request of theirs waits until it lets go.
class ServerGrab {
public:
    ServerGrab() : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        XGrabServer(m_display);
        XSync(m_display, False);
    }
    ~ServerGrab()
    {
        if (!m_display)
            return;
        XUngrabServer(m_display);
        XCloseDisplay(m_display);
    }
    ServerGrab(const ServerGrab &) = delete;
    ServerGrab &operator=(const ServerGrab &) = delete;

    bool holds() const { return m_display; }
    // Renames the desktops, which every pager reads at once: over the grab, its
    // reading waits.
    void renameDesktops(const QByteArray &names) const
    {
        XChangeProperty(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, "_NET_DESKTOP_NAMES", False),
                        XInternAtom(m_display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(names.constData()), int(names.size()));
        XSync(m_display, False);
    }

private:
    Display *m_display;
};

// Whether the program's main thread waits on one thing (a reply, a lock) rather
// than on its event loop, which watches many.
bool mainThreadWaits(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/task/%1/syscall").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> call = file.readAll().trimmed().split(' ');
    if (call.size() < 3)
        return false;
    const QByteArray number = call[0];
    // futex; poll and ppoll on a single descriptor.
    return number == "202" || ((number == "7" || number == "271") && call[2].toULongLong(nullptr, 16) == 1);
}

} // namespace

TEST_F(LifetimeJourney, EachSignalEndsTheProgramWithinSecondsWhileTheXServerHoldsIt)
{
    const QStringList uuids = startWithDesktops(3);
    ASSERT_EQ(uuids.size(), 3);
    ASSERT_TRUE(stopVorlune());
    // The session, Ctrl+C in its terminal, the terminal closed.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        ASSERT_TRUE(startVorlune());
        QProcess *program = vorlune();
        const qint64 pid = program->processId();
        QElapsedTimer ending;
        {
            const ServerGrab grab;
            ASSERT_TRUE(grab.holds()) << "the X server could not be grabbed";
            grab.renameDesktops(namesBytes({"Held 1", "Held 2", "Held 3"}));
            // Not seen within the time is no failure: the end must come as soon from
            // an event loop whose server does not answer.
            if (!waitFor([&] { return mainThreadWaits(pid); }, 5'000))
                std::cerr << "[ NOTE     ] the main thread was not seen held\n";
            ending.start();
            ::kill(pid_t(pid), signal);
            ASSERT_TRUE(program->waitForFinished(15'000)) << "held, the program did not end";
        }
        std::cerr << "[ NOTE     ] ended in " << ending.elapsed() << " ms\n";
        EXPECT_LT(ending.elapsed(), 10'000);
        EXPECT_EQ(program->exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(program->exitCode(), signal) << "not ended as the signal ends a program";
        // Its files are whole, and the next start, below, finds no one holding its place.
        EXPECT_TRUE(QJsonDocument::fromJson(readData("desktops.json")).isObject()) << "the desktops file is damaged";
        EXPECT_FALSE(preferences().isEmpty()) << "the preferences are damaged";
    }
    ASSERT_TRUE(startVorlune());
    EXPECT_EQ(desktopUuids(), uuids);
}
