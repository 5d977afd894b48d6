#include "Journey.h"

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
