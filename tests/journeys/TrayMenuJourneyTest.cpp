#include "Journey.h"
#include "support/PrivateXServer.h"
#include <algorithm>

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace vorlune::test;

namespace {

class TrayMenuJourney : public Journey {
protected:
    // What the screen shows at the icon end of each desktop's item in the open tray
    // menu, by the desktop's name.
    QHash<QString, QList<quint32>> desktopIcons()
    {
        QHash<QString, QList<quint32>> icons;
        for (const ScreenItem &item : menuChoices()) {
            const QString name = item.name.trimmed();
            if (!name.startsWith(QLatin1String("Desktop ")))
                continue;
            const QRect icon(item.rect.left(), item.rect.top(), std::min(item.rect.width(), 40), item.rect.height());
            XImage *image = XGetImage(desktop.display(), DefaultRootWindow(desktop.display()), icon.x(), icon.y(),
                                      unsigned(icon.width()), unsigned(icon.height()), AllPlanes, ZPixmap);
            if (!image)
                continue;
            QList<quint32> shown;
            for (int y = 0; y < icon.height(); ++y) {
                for (int x = 0; x < icon.width(); ++x)
                    shown.append(quint32(XGetPixel(image, x, y)));
            }
            XDestroyImage(image);
            icons.insert(name.section(QLatin1Char(' '), 0, 1), shown);
        }
        return icons;
    }

    // The icons of the tray menu opened afresh, once it lists the three desktops.
    QHash<QString, QList<quint32>> iconsOfAFreshMenu()
    {
        QHash<QString, QList<quint32>> icons;
        // A menu just mapped may not have painted its rows yet (on a busy machine a
        // row read as one flat colour): read until two readings agree and no icon is
        // a single colour.
        const auto painted = [](const QHash<QString, QList<quint32>> &read) {
            return std::ranges::none_of(read, [](const QList<quint32> &pixels) {
                return std::ranges::all_of(pixels, [&](quint32 pixel) { return pixel == pixels.first(); });
            });
        };
        waitFor([&] {
            if (!openTrayMenu())
                return false;
            // Read while the menu stays open: its rows may still be painting.
            const bool steady = waitFor([&] {
                const QHash<QString, QList<quint32>> first = desktopIcons();
                QThread::msleep(300);
                icons = desktopIcons();
                return icons.size() == 3 && icons == first && painted(icons);
            }, 5'000);
            key("Escape");
            return steady;
        }, 20'000);
        return icons;
    }

    void TearDown() override
    {
        // The program first, then the desktop it may run on.
        Journey::TearDown();
        bare.reset();
    }

    // A desktop of the journey's own, where no panel runs and so no tray.
    std::unique_ptr<PrivateXServer> bare;

    // Whether the program noted that it told the user of a missing tray.
    bool warnedOfMissingTray() const
    {
        return preferences().value("menuBar.warnedMissingItem") == true;
    }
};

const QString noTrayMessage = QStringLiteral("Vorlune is running, but no system tray is showing its icon");
// With the default Board shortcut.
const QString noTrayDetail =
    QStringLiteral("Vorlune's icon lives in the system tray of your panel, and none is running right now. Add a "
                   "system tray (notification area) to your panel to see it. Vorlune still works: press Alt+1 to "
                   "see your desktops.");

} // namespace

TEST_F(TrayMenuJourney, TheCurrentDesktopCarriesACheckMarkThatFollowsASwitch)
{
    ASSERT_TRUE(startOnDesktops(3, 1));
    const QHash<QString, QList<quint32>> onSecond = iconsOfAFreshMenu();
    ASSERT_EQ(onSecond.size(), 3) << "the menu did not list the three desktops";

    ASSERT_TRUE(switchTo(2));
    // The menu is built afresh each time it opens: the mark leaves the second
    // desktop's icon for the third's, and the first desktop's icon stays as it was.
    QHash<QString, QList<quint32>> onThird;
    EXPECT_TRUE(waitFor([&] {
        onThird = iconsOfAFreshMenu();
        return onThird.size() == 3 && onThird.value("Desktop 3") != onSecond.value("Desktop 3");
    }, 30'000)) << "the third desktop's icon did not change when it became current";
    EXPECT_NE(onThird.value("Desktop 2"), onSecond.value("Desktop 2")) << "the second desktop kept its mark";
    EXPECT_EQ(onThird.value("Desktop 1"), onSecond.value("Desktop 1")) << "the first desktop's icon changed";
}

TEST_F(TrayMenuJourney, SwitchesRenamesAndJumpsBack)
{
    ASSERT_TRUE(startOnDesktops(4, 0));

    ASSERT_TRUE(pickFromTrayMenu({"Desktop 3", "Switch to This Desktop"}));
    ASSERT_TRUE(waitFor([&] { return currentDesktop() == 2u; })) << "the menu did not switch to desktop 3";

    ASSERT_TRUE(pickFromTrayMenu({"Rename Current Desktop"}));
    ASSERT_TRUE(waitForWindow("Name Desktop 3")) << "no naming dialog";
    type("Research");
    key("Return");
    ASSERT_TRUE(waitForNoWindow("Name Desktop 3"));
    const QStringList uuids = desktopUuids();
    ASSERT_EQ(uuids.size(), 4);
    EXPECT_TRUE(waitFor([&] { return storedName(uuids[2]) == "Research"; })) << readData("desktops.json").toStdString();

    ASSERT_TRUE(pickFromTrayMenu({"Jump Back"}));
    EXPECT_TRUE(waitFor([&] { return currentDesktop() == 0u; })) << "jump back did not return to desktop 1";
    EXPECT_EQ(desktopUuids(), uuids);
}

// The naming dialog waits for its answer: the next click on the tray icon brings it
// back, whatever the window manager did with it, and no second one opens.
TEST_F(TrayMenuJourney, AClickOnTheTrayIconBringsBackTheOpenNamingDialogWhereverItWas)
{
    ASSERT_TRUE(startOnDesktops(2, 0));
    ASSERT_TRUE(pickFromTrayMenu({"Rename Current Desktop"}));
    const auto dialog = waitForWindow("Name Desktop 1");
    ASSERT_TRUE(dialog) << "no naming dialog";
    for (const PutAway how : {PutAway::minimised, PutAway::onAnotherDesktop, PutAway::lowered}) {
        SCOPED_TRACE(describe(how));
        // icewm minimises no dialog: there is nothing to bring back.
        if (how == PutAway::minimised && windowManager() == "icewm")
            continue;
        std::unique_ptr<TestWindow> cover;
        ASSERT_TRUE(putAway(*dialog, how, cover));
        ASSERT_TRUE(clickTrayIcon());
        EXPECT_TRUE(isBack(*dialog, cover.get()));
        EXPECT_EQ(vorluneWindows("Name Desktop 1"), QList<quint32>{*dialog});
    }
    // Back with the keyboard: the typing names the desktop.
    type("Research");
    key("Return");
    ASSERT_TRUE(waitForNoWindow("Name Desktop 1"));
    const QStringList uuids = desktopUuids();
    ASSERT_EQ(uuids.size(), 2);
    EXPECT_TRUE(waitFor([&] { return storedName(uuids[0]) == "Research"; })) << readData("desktops.json").toStdString();
}

TEST_F(TrayMenuJourney, ADesktopSwitchedToWhileTheNamingDialogOpensStaysShown)
{
    ASSERT_TRUE(startOnDesktops(4, 0));
    EXPECT_TRUE(switchWhileOpeningHolds({"Rename Current Desktop"}, "Name Desktop 1", 3, true));
}

TEST_F(TrayMenuJourney, DefaultShortcutsAreFreeAndSettingsAndQuitHaveTheirKeys)
{
    ASSERT_TRUE(startOnDesktops(4, 0));
    ASSERT_TRUE(openTrayMenu());
    const QList<ScreenItem> items = menuItems();
    const auto listen = std::find_if(items.begin(), items.end(),
                                     [](const ScreenItem &item) { return item.name.startsWith("Listen"); });
    ASSERT_NE(listen, items.end());
    EXPECT_EQ(listen->name, "Listen   Ctrl+Alt+Space");
    for (const ScreenItem &item : items)
        EXPECT_FALSE(item.name.contains("unavailable")) << item.name.toStdString();

    // The menu may be listed before it holds the keyboard on a busy machine: press
    // again while it stays open. Once it has closed, it took the keys, and what they
    // do may take long on a busy machine.
    const auto pressInMenu = [&](const QString &keys, const std::function<bool(int)> &answered) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0 && menuItems().isEmpty() && !openTrayMenu())
                return false;
            key(keys);
            if (answered(5000))
                return true;
            if (menuItems().isEmpty())
                return answered(30'000);
        }
        return false;
    };
    EXPECT_TRUE(pressInMenu("ctrl+comma",
                            [&](int timeoutMs) { return waitForWindow("Vorlune Settings", timeoutMs).has_value(); }))
        << "Ctrl+, in the menu did not open the settings";

    ASSERT_TRUE(openTrayMenu());
    EXPECT_TRUE(pressInMenu("ctrl+q",
                            [&](int timeoutMs) {
                                return vorlune()->waitForFinished(timeoutMs)
                                    || vorlune()->state() == QProcess::NotRunning;
                            }))
        << "Ctrl+Q in the menu did not quit";
}

TEST_F(TrayMenuJourney, RunsAnOnClickAutomationOfTheCurrentDesktopFromTheRunMenu)
{
    const QStringList uuids = identifyDesktops(4, 1);
    ASSERT_EQ(uuids.size(), 4);

    const QString marker = homePath() + "/tidied";
    const auto automation = [&](const QString &name, const QString &icon, const QString &trigger) {
        return QStringLiteral(R"({"id": "%1", "spaceKey": "%2", "name": "%1", "icon": "%3", "trigger": "%4",
                                 "isEnabled": true, "actions": [{"runShell": {"script": "echo %1 >> %5"}}]})")
            .arg(name, uuids[1], icon, trigger, marker)
            .toUtf8();
    };
    writeData("automations.json", "{\"schemaVersion\": 1, \"automations\": ["
                                      + automation("Tidy", "trash", "onClick") + ", "
                                      + automation("Present", "video.fill", "onClick") + ", "
                                      + automation("Arrive", "bolt", "onExit") + "]}");
    ASSERT_TRUE(startVorlune());

    // The current desktop's on-click automations, each under its own name.
    ASSERT_TRUE(pickFromTrayMenu({"Run"}));
    QList<ScreenItem> items;
    QStringList listed;
    ASSERT_TRUE(waitFor([&] {
        items = menuItems();
        listed.clear();
        for (const ScreenItem &item : items)
            listed.append(item.name);
        return listed.contains("Present");
    })) << listed.join(" | ").toStdString();
    EXPECT_EQ(listed, (QStringList{"Tidy", "Present"}));
    clickAt(items[listed.indexOf("Present")].rect.center());
    const auto ran = [&] {
        QFile file(marker);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_TRUE(waitFor([&] { return ran() == "Present\n"; })) << ran().toStdString();
}

TEST_F(TrayMenuJourney, WithoutATrayAnAlertSaysHowToReachTheBoard)
{
    bare = std::make_unique<PrivateXServer>(true);
    ASSERT_TRUE(bare->hasWindowManager()) << "no private desktop with a window manager";
    environment.insert("DISPLAY", QString::fromLatin1(bare->displayName()));
    QProcess *program = launchVorlune();
    ASSERT_EQ(program->state(), QProcess::Running);

    // The alert shows both its texts whole, the Board's shortcut in them.
    QStringList shown;
    ASSERT_TRUE(waitFor([&] {
        shown.clear();
        for (const ScreenItem &item : screenItems())
            shown.append(item.name);
        return shown.contains(noTrayMessage) && shown.contains(noTrayDetail);
    }, 40'000)) << "no alert with the whole texts; shown: " << shown.join(" | ").toStdString();
    EXPECT_TRUE(waitFor([&] { return warnedOfMissingTray(); })) << "the alert was not noted as given";

    // OK closes it and the program goes on.
    const auto ok = waitForItemNamed("OK", "push button");
    ASSERT_TRUE(ok) << "the alert has no OK button";
    const QPoint centre = ok->rect.center();
    ASSERT_EQ(bare->run({"xdotool", "mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y()),
                        "click", "1"}),
              0);
    EXPECT_TRUE(waitFor([&] { return !showsText(noTrayMessage); })) << "the alert stayed after OK";
    EXPECT_EQ(program->state(), QProcess::Running);
}

TEST_F(TrayMenuJourney, WithATrayNoAlertComes)
{
    ASSERT_TRUE(startOnDesktops(3, 0));
    // The program looks for its icon 3 s and 12 s after it first shows the current
    // desktop in it, which the start waited for; an alert, once up, stays until the
    // user closes it. Once those 12 s are over, a click the program answers comes
    // after both looks.
    QThread::sleep(12);
    ASSERT_TRUE(openTrayMenu());
    ASSERT_TRUE(closeMenu());
    EXPECT_FALSE(waitFor([&] { return showsText(noTrayMessage) || warnedOfMissingTray(); }, 2000))
        << "the no-tray alert came although the tray shows the icon";
    EXPECT_TRUE(trayIconEmbedded());
}
