#include "Journey.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace vorlune::test;

namespace {

class ShortcutsJourney : public Journey {
protected:
    void TearDown() override
    {
        if (m_heldKey) {
            XUngrabKey(desktop.display(), m_heldKey, m_heldModifiers, DefaultRootWindow(desktop.display()));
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
            waitFor([&] {
                QList<ScreenItem> recorders;
                for (const ScreenItem &item : screenItems()) {
                    if (item.role == "push button" && item.name != "✕"
                        && (item.name == "Record Shortcut" || item.name.contains('+')))
                        recorders.append(item);
                }
                std::sort(recorders.begin(), recorders.end(),
                          [](const ScreenItem &a, const ScreenItem &b) { return a.rect.y() < b.rect.y(); });
                if (recorders.size() >= number)
                    button = recorders[number - 1];
                return button.has_value();
            });
            if (!button)
                return testing::AssertionFailure() << "the Settings window shows no shortcut recorder";
            clickAt(button->rect.center() + windowDrift(button->rect.center()));
            if (!waitForItemNamed("Type a shortcut", "push button"))
                return testing::AssertionFailure() << "the recorder did not start recording";
            key(keys);
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "the Settings window did not open";
    }

    // Holds a combination as another program would.
    void hold(KeySym keysym, unsigned int modifiers)
    {
        m_heldKey = XKeysymToKeycode(desktop.display(), keysym);
        m_heldModifiers = modifiers;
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
    ASSERT_TRUE(setDesktops(4, 0));
    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(nameDesktop(3, "Music"));
    ASSERT_TRUE(recordShortcut(3, "ctrl+alt+3"));
    ASSERT_TRUE(waitForItemNamed("Ctrl+Alt+3", "push button")) << "the recorder does not show the new shortcut";
    EXPECT_FALSE(showsText("unavailable"));
    key("Escape");

    ASSERT_TRUE(switchTo(1));
    key("ctrl+alt+3");
    EXPECT_TRUE(waitFor([&] { return currentDesktop() == 2u; })) << "the shortcut did not switch to Music";
}

TEST_F(ShortcutsJourney, AShortcutAnotherProgramHoldsIsShownAsUnavailableWithItsReason)
{
    ASSERT_TRUE(setDesktops(4, 0));
    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(nameDesktop(2, "Mail"));
    ASSERT_TRUE(recordShortcut(2, "ctrl+alt+9"));
    ASSERT_TRUE(waitForItemNamed("Ctrl+Alt+9", "push button"));
    ASSERT_TRUE(stopVorlune());

    // Another program takes the combination before the next start.
    hold(XK_9, ControlMask | Mod1Mask);
    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(openTrayMenu());
    std::optional<ScreenItem> mail;
    for (const ScreenItem &item : menuItems())
        if (item.name.startsWith("Mail"))
            mail = item;
    key("Escape");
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
    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(recordShortcut(1, "ctrl+alt+8"));
    EXPECT_TRUE(waitForItemNamed("Ctrl+Alt+8 (unavailable)", "push button"))
        << "the recorder did not take the held combination";
    EXPECT_TRUE(waitForText("This shortcut is unavailable: Another program already uses this key combination."));
}

TEST_F(ShortcutsJourney, TheTrayTellsWhenTheBoardShortcutIsHeldElsewhere)
{
    ASSERT_TRUE(setDesktops(4, 0));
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
