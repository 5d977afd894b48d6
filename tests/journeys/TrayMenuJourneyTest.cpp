#include "Journey.h"

#include <QFile>

using namespace vorlune::test;

namespace {

class TrayMenuJourney : public Journey {};

} // namespace

TEST_F(TrayMenuJourney, SwitchesRenamesAndJumpsBack)
{
    ASSERT_TRUE(setDesktops(4, 0));
    ASSERT_TRUE(startVorlune());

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

TEST_F(TrayMenuJourney, DefaultShortcutsAreFreeAndSettingsAndQuitHaveTheirKeys)
{
    ASSERT_TRUE(setDesktops(4, 0));
    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(openTrayMenu());
    const QList<ScreenItem> items = menuItems();
    const auto listen = std::find_if(items.begin(), items.end(),
                                     [](const ScreenItem &item) { return item.name.startsWith("Listen"); });
    ASSERT_NE(listen, items.end());
    EXPECT_EQ(listen->name, "Listen   Ctrl+Alt+Space");
    for (const ScreenItem &item : items)
        EXPECT_FALSE(item.name.contains("unavailable")) << item.name.toStdString();

    // The menu may be listed before it holds the keyboard on a busy machine: press again.
    const auto pressInMenu = [&](const QString &keys, const std::function<bool()> &answered) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0 && menuItems().isEmpty() && !openTrayMenu())
                return false;
            key(keys);
            if (answered())
                return true;
        }
        return false;
    };
    EXPECT_TRUE(pressInMenu("ctrl+comma", [&] { return waitForWindow("Vorlune Settings", 5000).has_value(); }))
        << "Ctrl+, in the menu did not open the settings";

    ASSERT_TRUE(openTrayMenu());
    EXPECT_TRUE(pressInMenu("ctrl+q", [&] { return vorlune()->waitForFinished(5000); }))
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
