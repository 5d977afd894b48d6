#include "Journey.h"
#include "support/ServerGrab.h"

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

// Each way of asking Vorlune to end while another client holds the X server: the
// session, Ctrl+C in its terminal, its terminal closed, and Quit clicked in the tray
// menu as the hold begins. It ends within seconds, its files whole, the tracking log
// folded in and the time on the desktop in view ended.
TEST_F(LifetimeJourney, EachWayOfEndingEndsTheProgramWithinSecondsWhileTheXServerHoldsIt)
{
    const QStringList uuids = startWithDesktops(3);
    ASSERT_EQ(uuids.size(), 3);
    ASSERT_TRUE(stopVorlune());
    const QString database = dataPath("tracking.sqlite");
    // A signal, or none for Quit.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, 0}) {
        SCOPED_TRACE(signal == 0 ? std::string("Quit") : std::to_string(signal));
        ASSERT_TRUE(startVorlune());
        ASSERT_TRUE(waitFor([&] { return queryTracking("SELECT count(*) FROM intervals WHERE endedAt IS NULL") == "1"; },
                            20'000))
            << "no time is tracked on the desktop in view";
        QProcess *program = vorlune();
        const qint64 pid = program->processId();
        QElapsedTimer ending;
        if (signal == 0) {
            // Held from the moment the program took the click: a menu is let go of
            // through the server, so no choice in one is taken while it is held.
            ASSERT_TRUE(openTrayMenu());
            ending.start();
            ASSERT_TRUE(chooseFromMenu("Quit Vorlune"));
        }
        {
            const ServerGrab grab;
            ASSERT_TRUE(grab.holds()) << "the X server could not be grabbed";
            grab.renameDesktops(namesBytes({"Held 1", "Held 2", "Held 3"}));
            if (signal != 0) {
                // Not seen within the time is no failure: the end must come as soon from
                // an event loop whose server does not answer.
                if (!waitFor([&] { return mainThreadWaits(pid); }, 5'000))
                    std::cerr << "[ NOTE     ] the main thread was not seen held\n";
                ending.start();
                ::kill(pid_t(pid), signal);
            }
            ASSERT_TRUE(program->waitForFinished(15'000)) << "held, the program did not end";
        }
        std::cerr << "[ NOTE     ] ended in " << ending.elapsed() << " ms\n";
        EXPECT_LT(ending.elapsed(), 10'000);
        if (signal == 0) {
            EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program->exitCode(), 0);
        } else {
            EXPECT_EQ(program->exitStatus(), QProcess::CrashExit);
            EXPECT_EQ(program->exitCode(), signal) << "not ended as the signal ends a program";
        }
        // Its files are whole, and the next start, below, finds no one holding its place.
        EXPECT_TRUE(QJsonDocument::fromJson(readData("desktops.json")).isObject()) << "the desktops file is damaged";
        EXPECT_FALSE(preferences().isEmpty()) << "the preferences are damaged";
        EXPECT_FALSE(QFile::exists(database + "-wal")) << "the tracking log was left behind";
        EXPECT_FALSE(QFile::exists(database + "-shm")) << "the tracking log's index was left behind";
        EXPECT_EQ(queryTracking("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(queryTracking("SELECT count(*) FROM intervals WHERE endedAt IS NULL"), "0")
            << "the time on the desktop in view did not end";
    }
    ASSERT_TRUE(startVorlune());
    EXPECT_EQ(desktopUuids(), uuids);
}
