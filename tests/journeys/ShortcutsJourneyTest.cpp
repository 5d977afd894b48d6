/*
 * Checks on the running program that shortcuts can be recorded from the Settings window, a Board
 * tile or the Board settings, that they then act, and that combinations held elsewhere are marked
 * unavailable. The fixture's helpers send keys and clicks, then poll what the screen, the windows
 * or the stored preferences report, since the program answers in its own time. Desktops count from
 * 1 in names and helper arguments but from 0 in currentDesktop() and switchTo(), so desktop 3 is
 * index 2. Tests that need a held combination grab it before starting Vorlune, and the fixture
 * releases it at the end.
 */
#include "Journey.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace vorlune::test;

namespace {

class ShortcutsJourney : public Journey {
protected:
    void TearDown() override
    {
        // X keycodes start at 8, so 0 can stand for no grab held. The release must repeat the
        // keycode, modifiers and window of the grab.
        if (m_heldKey) {
            XUngrabKey(desktop.display(), m_heldKey, m_heldModifiers, DefaultRootWindow(desktop.display()));
            // Xlib only queues the release; the sync makes the server carry it out before the base
            // class tears down.
            XSync(desktop.display(), False);
        }
        Journey::TearDown();
    }

    // Names a desktop from its submenu in the tray menu.
    testing::AssertionResult nameDesktop(int number, const QString &name)
    {
        const QString title = "Name Desktop " + QString::number(number);
        if (auto picked = pickFromTrayMenu({"Desktop " + QString::number(number), "Name"}); !picked)
            return picked;
        if (!waitForWindow(title))
            return testing::AssertionFailure() << "no naming dialog";
        type(name);
        key("Return");
        if (!waitForNoWindow(title))
            return testing::AssertionFailure() << "the naming dialog stayed";
        return testing::AssertionSuccess();
    }

    // Records a shortcut with the recorder of the desktop's row in the Desktops pane,
    // where every desktop has one, top to bottom.
    testing::AssertionResult recordShortcut(int number, const QString &keys)
    {
        if (!vorluneWindows("Vorlune Settings").isEmpty() || pickFromTrayMenu({"Settings"})) {
            std::optional<ScreenItem> button;
            // The wait's result is not used: an empty button afterwards means that too few
            // recorders appeared in time.
            waitFor([&] {
                QList<ScreenItem> recorders;
                for (const ScreenItem &item : screenItems()) {
                    // A recorder without a shortcut reads "Record Shortcut"; one with a shortcut
                    // reads as its combination, such as "Ctrl+Alt+3", hence the search for a plus
                    // sign.
                    if (item.role == "push button" && item.name != "✕"
                        && (item.name == "Record Shortcut" || item.name.contains('+')))
                        recorders.append(item);
                }
                // The order of the screen items is not relied on: sorted from top to bottom,
                // number 3 is recorders[2]. The number must be at least 1.
                std::sort(recorders.begin(), recorders.end(),
                          [](const ScreenItem &a, const ScreenItem &b) { return a.rect.y() < b.rect.y(); });
                if (recorders.size() >= number)
                    button = recorders[number - 1];
                return button.has_value();
            });
            if (!button)
                return testing::AssertionFailure() << "the Settings window shows no shortcut recorder";
            clickAt(button->rect.center() + windowDrift(button->rect.center()));
            // The button's new name is the sign that it listens; keys sent sooner could be missed.
            if (!waitForItemNamed("Type a shortcut", "push button"))
                return testing::AssertionFailure() << "the recorder did not start recording";
            // Success means only that the keys were sent. Whether they were taken is for the
            // caller to check from the recorder's name.
            key(keys);
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "the Settings window did not open";
    }

    bool boardClosed() const
    {
        // Each try looks for the Board for up to 500 ms and counts it as closed when none is
        // found, so a Board still on screen makes the outer wait try again.
        return waitFor([&] { return !waitForItemNamed("Vorlune Board", {}, 500); });
    }

    // A popover of the Board, which the screen reader does not list, is seen by its window.
    bool popoverShown(const QString &title, bool shown = true) const
    {
        return waitFor([&] {
            // xdotool takes the name as a regular expression; the anchors keep a longer title that
            // contains this one from matching. It prints the ids of the windows found, so empty
            // output means no visible window.
            const bool visible =
                !output({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}).trimmed().isEmpty();
            return visible == shown;
        });
    }

    // A popover's shortcut recorder, reached from the keyboard through its label's
    // underlined letter, records `keys`.
    void recordInPopover(const QString &labelKey, const QString &keys)
    {
        key(labelKey);
        // The label's key moves the focus to the recorder and space presses it. No step is awaited
        // here, so callers check the outcome.
        key("space");
        key(keys);
    }

    // Holds a combination as another program would.
    void hold(KeySym keysym, unsigned int modifiers)
    {
        // Only the last combination is remembered for release, so a test should hold one at most.
        m_heldKey = XKeysymToKeycode(desktop.display(), keysym);
        m_heldModifiers = modifiers;
        // The X server grants a key combination on a window to one client at a time, so Vorlune's
        // own grab of it fails while this one stands.
        XGrabKey(desktop.display(), m_heldKey, modifiers, DefaultRootWindow(desktop.display()), False, GrabModeAsync,
                 GrabModeAsync);
        XSync(desktop.display(), False);
    }

private:
    int m_heldKey = 0;
    unsigned int m_heldModifiers = 0;
};

} // namespace

TEST_F(ShortcutsJourney, ARecordedDesktopShortcutSwitchesFromAnotherDesktop)
{
    ASSERT_TRUE(startOnDesktops(4, 0));
    ASSERT_TRUE(nameDesktop(3, "Music"));
    ASSERT_TRUE(recordShortcut(3, "ctrl+alt+3"));
    ASSERT_TRUE(waitForItemNamed("Ctrl+Alt+3", "push button")) << "the recorder does not show the new shortcut";
    EXPECT_FALSE(showsText("unavailable"));
    key("Escape");

    // From index 1, arrival at index 2 has to be the shortcut's doing.
    ASSERT_TRUE(switchTo(1));
    key("ctrl+alt+3");
    EXPECT_TRUE(waitFor([&] { return currentDesktop() == 2u; })) << "the shortcut did not switch to Music";
}

TEST_F(ShortcutsJourney, AShortcutRecordedForAnUnnamedDesktopSwitchesToItAndItKeepsItsLabel)
{
    ASSERT_TRUE(setDesktops(4, 0));
    const QStringList before = desktopNames();
    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(recordShortcut(3, "ctrl+alt+7"));
    ASSERT_TRUE(waitForItemNamed("Ctrl+Alt+7", "push button")) << "the recorder does not show the new shortcut";
    key("Escape");

    ASSERT_TRUE(switchTo(1));
    key("ctrl+alt+7");
    EXPECT_TRUE(waitFor([&] { return currentDesktop() == 2u; })) << "the shortcut of the unnamed desktop did not switch";
    EXPECT_EQ(desktopNames().value(2), before.value(2)) << "the unnamed desktop lost its label";
}

TEST_F(ShortcutsJourney, AShortcutAnotherProgramHoldsIsShownAsUnavailableWithItsReason)
{
    ASSERT_TRUE(startOnDesktops(4, 0));
    ASSERT_TRUE(nameDesktop(2, "Mail"));
    ASSERT_TRUE(recordShortcut(2, "ctrl+alt+9"));
    ASSERT_TRUE(waitForItemNamed("Ctrl+Alt+9", "push button"));
    // Vorlune has to give up its own grab first, or the one below would be refused.
    ASSERT_TRUE(stopVorlune());

    // Another program takes the combination before the next start.
    hold(XK_9, ControlMask | Mod1Mask);
    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(openTrayMenu());
    std::optional<ScreenItem> mail;
    for (const ScreenItem &item : menuItems())
        if (item.name.startsWith("Mail"))
            mail = item;
    // Closed before the next click on the icon, which an open menu would swallow.
    ASSERT_TRUE(closeMenu());
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->name, "Mail   Ctrl+Alt+9 (unavailable)");

    ASSERT_TRUE(pickFromTrayMenu({"Settings"}));
    EXPECT_TRUE(waitForItemNamed("Ctrl+Alt+9 (unavailable)", "push button"));
    EXPECT_TRUE(waitForText("This shortcut is unavailable: Another program already uses this key combination."))
        << "the Settings window does not say why";
}

TEST_F(ShortcutsJourney, ACombinationAnotherProgramHoldsIsRecordedAndShownAsUnavailable)
{
    ASSERT_TRUE(setDesktops(4, 0));
    // Held as a window manager holds its own keys, before the user records it.
    hold(XK_8, ControlMask | Mod1Mask);
    // Here the keys are taken before they are ever recorded, so the conflict shows at recording
    // and not at the next start.
    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(recordShortcut(1, "ctrl+alt+8"));
    EXPECT_TRUE(waitForItemNamed("Ctrl+Alt+8 (unavailable)", "push button"))
        << "the recorder did not take the held combination";
    EXPECT_TRUE(waitForText("This shortcut is unavailable: Another program already uses this key combination."));
}

TEST_F(ShortcutsJourney, TheTrayTellsWhenTheBoardShortcutIsHeldElsewhere)
{
    ASSERT_TRUE(setDesktops(4, 0));
    // No shortcut is recorded in this test: Alt+1 is what the Board uses unless told otherwise.
    hold(XK_1, Mod1Mask);
    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(openTrayMenu());
    const QList<ScreenItem> items = menuItems();
    key("Escape");
    const auto board = std::find_if(items.begin(), items.end(),
                                    [](const ScreenItem &item) { return item.name.startsWith("Show the Board"); });
    ASSERT_NE(board, items.end());
    EXPECT_EQ(board->name, "Show the Board   Alt+1 (unavailable)");
}

TEST_F(ShortcutsJourney, AShortcutRecordedOnATilesEditPopoverSwitchesToItsDesktop)
{
    const QStringList uuids = startWithDesktops(4);
    ASSERT_EQ(uuids.size(), 4);

    ASSERT_TRUE(openBoard());
    const auto tile = waitForItem([](const ScreenItem &item) { return item.role == tileRole && item.name == "Desktop 3"; });
    ASSERT_TRUE(tile) << "no tile for Desktop 3";
    clickAt(tile->rect.center() + windowDrift(tile->rect.center()), 3);
    std::optional<ScreenItem> edit;
    waitFor([&] {
        for (const ScreenItem &item : menuItems())
            if (item.name.startsWith("Icon and Colour"))
                edit = item;
        return edit.has_value();
    });
    ASSERT_TRUE(edit) << "the tile's menu has no Icon and Colour item";
    clickAt(edit->rect.center());
    ASSERT_TRUE(popoverShown("Vorlune desktop editor")) << "the edit popover did not open";

    recordInPopover("alt+s", "ctrl+alt+3");
    const QString stored = "shortcut.desktop." + uuids[2];
    // The keysym of a Latin-1 character equals its code, so '3' stands for 51. A preference not
    // yet stored reads as 0 and the wait goes on.
    ASSERT_TRUE(waitFor([&] { return preferences().value(stored).toObject().value("keysym").toInt() == '3'; }))
        << "the shortcut is not in the stored preferences";
    // Escape ends the popover, not the Board; a second Escape closes the Board.
    key("Escape");
    ASSERT_TRUE(popoverShown("Vorlune desktop editor", false)) << "Escape did not close the edit popover";
    EXPECT_TRUE(waitForItemNamed("Vorlune Board")) << "Escape in the popover closed the Board";
    key("Escape");
    ASSERT_TRUE(boardClosed());

    // The shortcut is taken as it is recorded; it may still be on its way.
    ASSERT_EQ(currentDesktop(), 0u);
    // Each try presses the keys again and gives the switch 2 seconds, so about 15 tries fit into
    // the 30 seconds. The first arrival at index 2 ends them.
    EXPECT_TRUE(waitFor(
        [&] {
            key("ctrl+alt+3");
            return waitFor([&] { return currentDesktop() == 2u; }, 2000);
        },
        30'000))
        << "the recorded shortcut did not switch to desktop 3";
}

TEST_F(ShortcutsJourney, TheBoardSettingsRecordANewBoardShortcut)
{
    ASSERT_TRUE(startOnDesktops(3, 0));
    ASSERT_TRUE(openBoard());
    ASSERT_TRUE(clickItem("Board settings"));
    ASSERT_TRUE(popoverShown("Vorlune Board settings")) << "the gear did not open the Board settings";

    // Escape while recording only stops the recording.
    recordInPopover("alt+b", "Escape");
    EXPECT_TRUE(popoverShown("Vorlune Board settings")) << "Escape while recording closed the popover";
    // Not Ctrl+Alt+B: icewm opens a browser with it.
    recordInPopover("alt+b", "ctrl+alt+k");
    ASSERT_TRUE(waitFor([&] {
        return preferences().value("shortcut.quickSwitcher").toObject().value("keysym").toInt() == 'k';
    })) << "the Board shortcut was not stored";
    EXPECT_TRUE(waitForItemNamed("Vorlune Board")) << "recording closed the Board";
    key("Escape");
    ASSERT_TRUE(popoverShown("Vorlune Board settings", false));
    key("Escape");
    ASSERT_TRUE(boardClosed());

    // The Board was seen to close just before, so one that appears now was opened by the new keys.
    EXPECT_TRUE(openBoard("ctrl+alt+k")) << "the new shortcut does not open the Board";
}
