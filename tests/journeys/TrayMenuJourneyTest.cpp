#include "Journey.h"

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

TEST_F(TrayMenuJourney, DefaultShortcutsAreFreeAndQuitHasItsKey)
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

    // The menu may be listed before it holds the keyboard on a busy machine.
    bool quit = false;
    for (int attempt = 0; attempt < 3 && !quit; ++attempt) {
        if (attempt > 0 && menuItems().isEmpty()) {
            ASSERT_TRUE(openTrayMenu());
        }
        key("ctrl+q");
        quit = vorlune()->waitForFinished(5000);
    }
    EXPECT_TRUE(quit) << "Ctrl+Q in the menu did not quit";
}
