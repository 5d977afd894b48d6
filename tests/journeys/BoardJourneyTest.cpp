#include "Journey.h"

#include "support/TestWindow.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// Xlib last: its macros clash with names in Qt's headers.
#include "OutsideProgram.h"

using namespace vorlune::test;

namespace {

class BoardJourney : public Journey {
protected:
    // The Board's tiles, left to right, by the names they show.
    QStringList tileNames() const
    {
        QList<ScreenItem> tiles;
        for (const ScreenItem &item : screenItems()) {
            if (item.role == tileRole)
                tiles.append(item);
        }
        std::sort(tiles.begin(), tiles.end(), [](const ScreenItem &a, const ScreenItem &b) {
            return std::pair(a.rect.y(), a.rect.x()) < std::pair(b.rect.y(), b.rect.x());
        });
        QStringList names;
        for (const ScreenItem &item : tiles)
            names.append(item.name);
        return names;
    }

    // Opens the Board with its shortcut and waits for its tiles.
    testing::AssertionResult openBoard()
    {
        if (auto opened = Journey::openBoard(); !opened)
            return opened;
        if (!waitFor([&] { return !tileNames().isEmpty(); }))
            return testing::AssertionFailure() << "the Board shows no tiles";
        return testing::AssertionSuccess();
    }

    // Whether the Board shows the window manager's desktops by their names. A change
    // of desktops may take the Board away, even a while after it: it is opened again.
    testing::AssertionResult boardShowsDesktopNames()
    {
        QStringList shown;
        const bool same = waitFor(
            [&] {
                if (tileNames().isEmpty())
                    (void)openBoard();
                shown = tileNames();
                return shown == desktopNames();
            },
            30'000);
        if (same)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << shown.join(", ").toStdString() << " instead of "
                                           << desktopNames().join(", ").toStdString();
    }

    // The window with the keyboard, by its number and title.
    std::string keyboardHolder() const
    {
        const auto window = activeWindow();
        if (!window)
            return "no window";
        char *name = nullptr;
        std::string title;
        if (XFetchName(desktop.display(), *window, &name) && name)
            title = name;
        XFree(name);
        // Every window the toolkit makes says how to embed it: only the one in the tray is the icon.
        const bool trayIcon = trayIconWindow() == *window;
        return std::to_string(*window) + " (\"" + title + "\"" + (trayIcon ? ", the tray icon" : "") + ")";
    }

    // Whether the X server sends the keys to `window` or to a window inside it.
    bool holdsInputFocus(quint32 window) const
    {
        Display *display = desktop.display();
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        while (focus != None && focus != PointerRoot && focus != DefaultRootWindow(display)) {
            if (focus == window)
                return true;
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display, focus, &root, &parent, &children, &count))
                return false;
            if (children)
                XFree(children);
            focus = parent;
        }
        return false;
    }

    // Activates `window` as a user clicking it does, and waits until the window
    // manager has given it the keyboard and says so.
    testing::AssertionResult giveKeyboardTo(const TestWindow &window)
    {
        if (run({"wmctrl", "-i", "-a", window.hexId()}) != 0)
            return testing::AssertionFailure() << "wmctrl could not activate the window";
        if (!waitFor([&] { return activeWindow() == window.id() && holdsInputFocus(window.id()); }, 60'000))
            return testing::AssertionFailure() << "the window did not get the keyboard; " << keyboardHolder()
                                               << " has it";
        return testing::AssertionSuccess();
    }

    bool boardClosed() const
    {
        return waitFor([&] { return tileNames().isEmpty(); });
    }

    std::optional<ScreenItem> tile(const QString &name) const
    {
        return waitForItem([&](const ScreenItem &item) { return item.role == tileRole && item.name == name; });
    }

    // Writes the window manager's desktop names as a pager's settings would.
    void setDesktopNames(const QStringList &names) const
    {
        const QByteArray bytes = namesBytes(names);
        Display *display = desktop.display();
        XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_DESKTOP_NAMES", False),
                        XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()));
        XSync(display, False);
    }

    // The tray menu's desktop entries, top to bottom: those called by one of
    // `names` or by "Desktop" and a number.
    QStringList trayDesktops(const QStringList &names)
    {
        if (!openTrayMenu())
            return {QStringLiteral("(no tray menu)")};
        static const QRegularExpression numbered(QStringLiteral("^Desktop \\d+$"));
        QStringList listed;
        for (const ScreenItem &item : menuChoices()) {
            const QString text = item.name.section(QStringLiteral("   "), 0, 0).trimmed();
            if (names.contains(text) || numbered.match(text).hasMatch())
                listed.append(text);
        }
        key("Escape");
        return listed;
    }

    // Deletes a desktop as a user does: its tile's menu, then the confirmation.
    testing::AssertionResult deleteTile(const QString &name)
    {
        const auto target = tile(name);
        if (!target)
            return testing::AssertionFailure() << "no tile " << name.toStdString();
        clickAt(target->rect.center(), 3);
        std::optional<ScreenItem> remove;
        const bool listed = waitFor([&] {
            for (const ScreenItem &item : menuItems())
                if (item.name.startsWith("Delete Desktop"))
                    remove = item;
            return remove.has_value();
        });
        if (!listed)
            return testing::AssertionFailure() << "the tile's menu has no Delete Desktop item";
        clickAt(remove->rect.center());
        if (!clickItem("Delete Desktop", "push button"))
            return testing::AssertionFailure() << "no confirmation";
        return testing::AssertionSuccess();
    }

    // Names the selected tile: Ctrl+Return, the name, Return.
    void nameSelectedTile(const QString &name)
    {
        key("ctrl+Return");
        type(name);
        key("Return");
    }
};

} // namespace

TEST_F(BoardJourney, NamesDesktopsAndTypingNarrowsTheTilesToTheBest)
{
    ASSERT_TRUE(startOnDesktops(4, 0));
    ASSERT_TRUE(openBoard());
    nameSelectedTile("Research");
    ASSERT_TRUE(waitFor([&] { return tileNames().value(0) == "Research"; })) << tileNames().join(", ").toStdString();
    key("Right");
    nameSelectedTile("Reading");
    ASSERT_TRUE(waitFor([&] { return tileNames() == QStringList{"Research", "Reading", "Desktop 3", "Desktop 4"}; }))
        << tileNames().join(", ").toStdString();

    type("rese");
    ASSERT_TRUE(waitForItemNamed("rese", "label")) << "the Board's search field did not take the typing";
    EXPECT_TRUE(waitFor([&] { return tileNames() == QStringList{"Research"}; })) << tileNames().join(", ").toStdString();
    key("BackSpace BackSpace");
    EXPECT_TRUE(waitFor([&] { return tileNames().value(0) == "Research" || tileNames().value(0) == "Reading"; }));
    key("BackSpace BackSpace");
    type("read");
    ASSERT_TRUE(waitForItemNamed("read", "label"));
    EXPECT_TRUE(waitFor([&] { return tileNames().value(0) == "Reading"; })) << tileNames().join(", ").toStdString();
    key("Return");
    EXPECT_TRUE(waitFor([&] { return currentDesktop() == 1u; })) << "Return did not switch to the best match";
    EXPECT_TRUE(boardClosed());

    ASSERT_TRUE(openBoard());
    key("Escape");
    EXPECT_TRUE(boardClosed()) << "Escape did not close the Board";
    EXPECT_EQ(currentDesktop(), 1u);

    // Return straight after typing, while the tiles still spring to their places,
    // acts on the narrowed order.
    ASSERT_TRUE(openBoard());
    type("rese");
    key("Return");
    EXPECT_TRUE(waitFor([&] { return currentDesktop() == 0u; })) << "Return did not switch to the best match at once";
    EXPECT_TRUE(boardClosed());
    const QStringList uuids = desktopUuids();
    ASSERT_EQ(uuids.size(), 4);
    EXPECT_EQ(storedName(uuids[0]), "Research");
    EXPECT_EQ(storedName(uuids[1]), "Reading");
}
TEST_F(BoardJourney, TheRenameFieldStartsSelectedAndTakesTheEditingKeysOfEveryTextField)
{
    ASSERT_TRUE(startOnDesktops(2, 0));
    ASSERT_TRUE(openBoard());
    nameSelectedTile("Alpha");
    ASSERT_TRUE(waitFor([&] { return tileNames().value(0) == "Alpha"; })) << tileNames().join(", ").toStdString();
    const struct {
        const char *keys; // before the typing
        const char *typed;
        const char *name;
    } edits[] = {
        {"", "Beta", "Beta"},
        {"End ctrl+a", "Gamma", "Gamma"},
        {"End shift+Home", "Delta", "Delta"},
        {"Home", "My ", "My Delta"},
        {"End ctrl+BackSpace", "Work", "My Work"},
        {"Home Delete", "B", "By Work"},
    };
    for (const auto &edit : edits) {
        SCOPED_TRACE(std::string(edit.keys) + ", then " + edit.typed);
        key("ctrl+Return");
        if (*edit.keys)
            key(QString::fromLatin1(edit.keys));
        type(QString::fromLatin1(edit.typed));
        key("Return");
        EXPECT_TRUE(waitFor([&] { return tileNames().value(0) == edit.name; })) << tileNames().join(", ").toStdString();
    }
    const QStringList uuids = desktopUuids();
    ASSERT_EQ(uuids.size(), 2);
    EXPECT_TRUE(waitFor([&] { return storedName(uuids[0]) == "By Work"; })) << readData("desktops.json").toStdString();
}

// A name pasted from another program is one line: the control characters it brings
// are no part of it, in the names file or in the window manager's list of names (each
// ended by a NUL). An owner that offers text and never sends it is asked once, and
// what is typed meanwhile goes in.
TEST_F(BoardJourney, APastedNameLeavesItsControlCharactersAndAnOwnerThatNeverSendsIsAskedOnce)
{
    ASSERT_TRUE(startOnDesktops(2, 0));
    const QStringList uuids = desktopUuids();
    ASSERT_EQ(uuids.size(), 2);
    writeData("copied.txt", QByteArray("Work\0\x01Space", 11));
    {
        OutsideProgram owner(QStringLiteral(VORLUNE_CLIPBOARD_OWNER), {dataPath("copied.txt")});
        ASSERT_TRUE(waitForClipboardOwner(true)) << "the text was not put on the clipboard";
        ASSERT_TRUE(openBoard());
        key("ctrl+Return ctrl+v Return");
        EXPECT_TRUE(waitFor([&] { return tileNames().value(0) == "WorkSpace"; })) << tileNames().join(", ").toStdString();
        EXPECT_TRUE(waitFor([&] { return storedName(uuids[0]) == "WorkSpace"; })) << readData("desktops.json").toStdString();
        EXPECT_EQ(desktopNames().value(0), "WorkSpace");
    }
    ASSERT_TRUE(waitForClipboardOwner(false));

    OutsideProgram unsent(QStringLiteral(VORLUNE_CLIPBOARD_OWNER), {"--offer", "unsent"});
    ASSERT_TRUE(waitForClipboardOwner(true)) << "the owner did not take the clipboard";
    key("ctrl+Return ctrl+v");
    type("Mail");
    key("Return");
    EXPECT_TRUE(waitFor([&] { return tileNames().value(0) == "Mail"; })) << tileNames().join(", ").toStdString();
    EXPECT_TRUE(waitFor([&] { return storedName(uuids[0]) == "Mail"; })) << readData("desktops.json").toStdString();
    EXPECT_TRUE(waitFor([&] { return unsent.outputLines() == QStringList{"TARGETS", "UTF8_STRING"}; }))
        << "the owner was asked for " << unsent.outputLines().join(", ").toStdString();
}

TEST_F(BoardJourney, TypingThatLeavesLessThanAScreenfulOfTilesMovesNoTileSideways)
{
    // Sixteen tiles are more than a screenful: the tile area shows its scroll bar.
    ASSERT_TRUE(startOnDesktops(16, 0));
    ASSERT_TRUE(openBoard());
    const QStringList named{"Mail", "Maps", "Memo", "Mixer", "Music", "Museum"};
    for (const QString &name : named) {
        nameSelectedTile(name);
        ASSERT_TRUE(waitFor([&] { return tileNames().contains(name); })) << tileNames().join(", ").toStdString();
        key("Right");
    }
    // Where the first column of tiles starts, and how wide a tile is.
    const auto firstColumn = [&] {
        std::optional<QRect> first;
        for (const ScreenItem &item : screenItems()) {
            if (item.role == tileRole && (item.name.startsWith("Desktop ") || named.contains(item.name))
                && (!first || item.rect.x() < first->x()))
                first = item.rect;
        }
        return first ? std::pair(first->x(), first->width()) : std::pair(-1, -1);
    };
    const auto before = firstColumn();

    // Six tiles: two rows of the same columns, nothing to scroll. The tile area
    // keeps its width though its scroll bar goes.
    type("m");
    ASSERT_TRUE(waitFor([&] { return tileNames().size() == named.size(); })) << tileNames().join(", ").toStdString();
    EXPECT_TRUE(waitFor([&] { return firstColumn() == before; }))
        << "the first column moved from " << before.first << " to " << firstColumn().first;
    key("BackSpace");
    ASSERT_TRUE(waitFor([&] { return tileNames().size() == 16; }));
    EXPECT_TRUE(waitFor([&] { return firstColumn() == before; }));
}

TEST_F(BoardJourney, AddsADesktopAndDeletesOneThatHoldsAWindow)
{
    ASSERT_TRUE(startOnDesktops(4, 0));
    const auto doomed = windowOn(1, "On the doomed desktop");
    const auto later = windowOn(2, "On a later desktop");
    ASSERT_TRUE(openBoard());
    key("Right Right");
    nameSelectedTile("Kept");
    ASSERT_TRUE(waitFor([&] { return tileNames().value(2) == "Kept"; })) << tileNames().join(", ").toStdString();
    key("Escape");
    ASSERT_TRUE(boardClosed());

    // Add: Ctrl+N on the Board, a name, Return.
    ASSERT_TRUE(openBoard());
    key("ctrl+n");
    ASSERT_TRUE(waitForText("New desktop")) << "no prompt for the new desktop";
    type("Extra");
    key("Return");
    ASSERT_TRUE(waitFor([&] { return numberOfDesktops() == 5u; })) << "no desktop was added";
    EXPECT_TRUE(waitFor([&] { return currentDesktop() == 4u; })) << "the new desktop was not shown";
    const QStringList before = desktopUuids();
    ASSERT_EQ(before.size(), 5);
    EXPECT_TRUE(waitFor([&] { return storedName(before[4]) == "Extra"; }));

    // Delete "Desktop 2", which holds a window: its tile's menu, then the confirmation.
    ASSERT_TRUE(openBoard());
    ASSERT_TRUE(deleteTile("Desktop 2"));

    ASSERT_TRUE(waitFor([&] { return numberOfDesktops() == 4u; }, 30'000)) << "the desktop was not deleted";
    const QStringList kept{before[0], before[2], before[3], before[4]};
    EXPECT_TRUE(waitFor([&] { return desktopUuids() == kept; }))
        << desktopUuids().join(", ").toStdString() << " instead of " << kept.join(", ").toStdString();
    EXPECT_TRUE(waitFor([&] { return windowDesktop(doomed->id()) == 0u || windowDesktop(doomed->id()) == 1u; }))
        << "the window of the deleted desktop did not land on a neighbour";
    EXPECT_EQ(windowDesktop(later->id()), 1u) << "a later desktop's window did not move with its desktop";
    EXPECT_EQ(storedName(before[2]), "Kept");
    EXPECT_EQ(storedName(before[4]), "Extra");
    EXPECT_FALSE(showsText("not connected"));
}

TEST_F(BoardJourney, ReorderingByDragMovesWindowsNamesAndIdentitiesTogether)
{
    ASSERT_TRUE(startOnDesktops(4, 0));
    const auto first = windowOn(0, "On the first desktop");
    ASSERT_TRUE(openBoard());
    nameSelectedTile("Alpha");
    ASSERT_TRUE(waitFor([&] { return tileNames().value(0) == "Alpha"; })) << tileNames().join(", ").toStdString();
    const QStringList before = desktopUuids();
    ASSERT_EQ(before.size(), 4);

    const auto from = tile("Alpha");
    const auto onto = tile("Desktop 3");
    ASSERT_TRUE(from && onto);
    drag(from->rect.center(), onto->rect.center());

    EXPECT_TRUE(waitFor([&] { return desktopUuids() == QStringList{before[1], before[2], before[0], before[3]}; },
                        30'000))
        << desktopUuids().join(", ").toStdString();
    EXPECT_TRUE(waitFor([&] { return windowDesktop(first->id()) == 2u; })) << "the window did not move with its desktop";
    EXPECT_TRUE(waitFor([&] { return currentDesktop() == 2u; })) << "the current desktop did not move with its windows";
    EXPECT_EQ(storedName(before[0]), "Alpha");
    EXPECT_FALSE(showsText("not connected"));
    // The window manager's own change of the current desktop takes the keyboard
    // from the Board for a moment: the Board stays open all the same.
    EXPECT_FALSE(waitFor([&] { return tileNames().isEmpty() || vorluneWindows(QStringLiteral("Vorlune Board")).isEmpty(); },
                         5'000))
        << "the Board closed after the reorder";

    // The Board stays open after a reorder: close it, as a user would, to reach the
    // tray under it. The tray numbers its desktops as the window manager orders them.
    key("Escape");
    ASSERT_TRUE(boardClosed()) << "Escape did not close the Board";
    ASSERT_TRUE(openTrayMenu());
    QStringList listed;
    for (const ScreenItem &item : menuChoices())
        if (item.name.startsWith("Desktop ") || item.name.startsWith("Alpha"))
            listed.append(item.name.section("   ", 0, 0));
    key("Escape");
    EXPECT_EQ(listed, (QStringList{"Desktop 1", "Desktop 2", "Alpha", "Desktop 4"}));
}

TEST_F(BoardJourney, WithNamedOnlyOffUnnamedDesktopsShowTheWindowManagersNamesAfterAReorderAndADelete)
{
    ASSERT_TRUE(setDesktops(4, 0));
    // fluxbox keeps its own workspace names: those are the ones to show there.
    setDesktopNames({"Inbox", "Focus", "Music", "Spare"});
    const bool keepsWrittenNames = qEnvironmentVariable("VORLUNE_TEST_WM", QStringLiteral("openbox")) != "fluxbox";
    if (keepsWrittenNames) {
        ASSERT_TRUE(waitFor([&] { return desktopNames() == QStringList{"Inbox", "Focus", "Music", "Spare"}; }))
            << desktopNames().join(", ").toStdString();
    }
    ASSERT_TRUE(startWithPreferences(R"({"missionControl.namedOnly": false})"));
    ASSERT_TRUE(openBoard());
    EXPECT_TRUE(boardShowsDesktopNames());

    // Reorder: the first tile onto the third.
    const QStringList before = desktopUuids();
    ASSERT_EQ(before.size(), 4);
    const QStringList shownBefore = tileNames();
    const auto from = tile(shownBefore.value(0));
    const auto onto = tile(shownBefore.value(2));
    ASSERT_TRUE(from && onto);
    drag(from->rect.center(), onto->rect.center());
    ASSERT_TRUE(waitFor([&] { return desktopUuids() == QStringList{before[1], before[2], before[0], before[3]}; },
                        30'000))
        << desktopUuids().join(", ").toStdString();
    if (keepsWrittenNames) {
        EXPECT_TRUE(waitFor([&] { return desktopNames() == QStringList{"Focus", "Music", "Inbox", "Spare"}; }))
            << "the names did not move with their desktops: " << desktopNames().join(", ").toStdString();
    }
    ASSERT_TRUE(boardShowsDesktopNames());
    key("Escape");
    ASSERT_TRUE(boardClosed()) << "Escape did not close the Board";
    EXPECT_EQ(trayDesktops(desktopNames()), desktopNames());

    // Delete the second desktop: its tile's menu, then the confirmation.
    ASSERT_TRUE(openBoard());
    ASSERT_TRUE(deleteTile(tileNames().value(1)));
    ASSERT_TRUE(waitFor([&] { return numberOfDesktops() == 3u; }, 30'000)) << "the desktop was not deleted";
    ASSERT_TRUE(waitFor([&] { return desktopUuids() == QStringList{before[1], before[0], before[3]}; }))
        << desktopUuids().join(", ").toStdString();
    if (keepsWrittenNames) {
        EXPECT_TRUE(waitFor([&] { return desktopNames() == QStringList{"Focus", "Inbox", "Spare"}; }))
            << desktopNames().join(", ").toStdString();
    }

    ASSERT_TRUE(boardShowsDesktopNames());
    key("Escape");
    ASSERT_TRUE(boardClosed());
    EXPECT_EQ(trayDesktops(desktopNames()), desktopNames());
}

// Deleting a desktop (select it, Ctrl+Backspace, Return) and moving one by a drag
// keep each name pagers show with its desktop, never a blank among them, while
// Vorlune runs and once it has quit; a window manager that names no desktop
// (xfwm4) has no names written at all, and none after quitting.
TEST_F(BoardJourney, ADeleteAndADragLeaveThePagersEveryNameAndNoBlankWhileRunningAndAfterQuitting)
{
    // How the desktops and their names are set up before the Board is opened.
    struct Case {
        const char *what;
        std::function<testing::AssertionResult()> setUp;
    };
    const Case cases[] = {
        {"the window manager's own names",
         [this]() -> testing::AssertionResult {
             if (auto set = setDesktops(4, 0); !set)
                 return set;
             showOwnNames(4);
             return startVorlune();
         }},
        // As a user who named the window manager's desktops, then made a fifth.
        {"typed names and a desktop made while Vorlune runs",
         [this]() -> testing::AssertionResult {
             if (auto set = setDesktops(4, 0); !set)
                 return set;
             setDesktopNames({"A", "B", "C", "D"});
             if (!waitFor([&] { return desktopNames() == QStringList{"A", "B", "C", "D"}; }))
                 return testing::AssertionFailure() << "the window manager did not take the names";
             if (auto started = startVorlune(); !started)
                 return started;
             if (run({"wmctrl", "-n", "5"}) != 0
                 || !waitFor([&] { return numberOfDesktops() == 5u && desktopUuids().size() == 5; }))
                 return testing::AssertionFailure() << "no fifth desktop";
             return testing::AssertionSuccess();
         }},
    };
    // The names as a pager reads them, the list ending before the desktops without one.
    const auto listed = [](QStringList names) {
        while (!names.isEmpty() && names.last().isEmpty())
            names.removeLast();
        return names.isEmpty() ? std::nullopt : std::optional(namesBytes(names));
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.setUp());
        // Vorlune names none of these desktops: the names stay the window manager's.
        const int count = int(numberOfDesktops().value_or(0));
        QStringList names = desktopNames().mid(0, count);
        while (names.size() < count)
            names.append(QString());
        const auto expectNames = [&](const char *when) {
            const std::optional<QByteArray> expected = listed(names);
            EXPECT_TRUE(waitFor([&] { return rawNamesOfDesktops() == expected; }))
                << when << ": " << printable(rawNamesOfDesktops()) << " instead of " << printable(expected);
            // And it stays so once everything has settled.
            QThread::sleep(2);
            EXPECT_EQ(printable(rawNamesOfDesktops()), printable(expected)) << when;
        };
        ASSERT_TRUE(openBoard());
        key("Right ctrl+BackSpace");
        ASSERT_TRUE(waitForText(QStringLiteral("Delete “"))) << "no prompt to delete the second desktop";
        key("Return");
        ASSERT_TRUE(waitFor([&] { return numberOfDesktops() == quint32(count - 1); }, 30'000))
            << "the desktop was not deleted";
        names.removeAt(1);
        // A window manager's numbering belongs to the place, not the desktop.
        if (const std::optional<QString> first = firstOwnName(); first && names.value(0) == *first)
            names = numbered(*first, count - 1);
        expectNames("after the delete");

        if (tileNames().isEmpty()) {
            ASSERT_TRUE(openBoard());
        }
        const QStringList before = desktopUuids();
        const QStringList tiles = tileNames();
        const auto from = tile(tiles.value(0));
        const auto onto = tile(tiles.value(2));
        ASSERT_TRUE(from && onto) << tiles.join(", ").toStdString();
        drag(from->rect.center(), onto->rect.center());
        ASSERT_TRUE(waitFor([&] { return desktopUuids() == QStringList{before[1], before[2], before[0]} + before.mid(3); },
                            30'000))
            << desktopUuids().join(", ").toStdString();
        if (!(firstOwnName() && names.value(0) == *firstOwnName()))
            names = QStringList{names[1], names[2], names[0]} + names.mid(3);
        expectNames("after the drag");

        key("Escape");
        ASSERT_TRUE(stopVorlune());
        expectNames("after quitting");
    }
}

// A tile lists its desktop's windows by their applications' names, following
// them while the Board is open: a window moved there a moment after it mapped as
// well, and a window that gives no name as an unnamed window.
TEST_F(BoardJourney, ATileListsAWindowMovedThereSoonAfterItMappedAndAWindowWithoutAName)
{
    ASSERT_TRUE(startOnDesktops(3, 0));
    TestWindow::Options blank;
    blank.wmClass = QByteArray(" \0 \0", 4);
    blank.title = QByteArray();
    const auto unnamed = windowOn(2, blank);
    OutsideProgram xlogo(QStringLiteral("xlogo"), {QStringLiteral("-geometry"), QStringLiteral("240x180+80+80")});
    ASSERT_TRUE(xlogo.isRunning()) << "xlogo (x11-apps) is not installed";
    QList<quint32> logos;
    ASSERT_TRUE(waitFor([&] { return !(logos = OutsideProgram::listedWindows(desktop.display(), "xlogo")).isEmpty(); }))
        << "xlogo's window was not managed";
    QElapsedTimer mapped;
    mapped.start();
    ASSERT_TRUE(openBoard());
    EXPECT_TRUE(waitForItemNamed(QStringLiteral("Apps on Desktop 3: Unnamed window"), {}, 30'000))
        << "desktop 3's tile does not list its unnamed window";

    // Moved as a user moves a window that has just opened, while the Board shows:
    // fluxbox still tells the window of its new states then.
    QThread::msleep(quint64(std::max<qint64>(0, 2'000 - mapped.elapsed())));
    ASSERT_EQ(output({"wmctrl", "-i", "-r", QStringLiteral("0x%1").arg(logos.front(), 0, 16), "-t", "1"}), QByteArray());
    ASSERT_TRUE(waitFor([&] { return windowDesktop(logos.front()) == 1u; })) << "xlogo did not move to desktop 2";
    EXPECT_TRUE(waitForItemNamed(QStringLiteral("Apps on Desktop 2: XLogo"), {}, 30'000))
        << "desktop 2's tile does not list xlogo";
}

// The New desktop and Delete prompts are dialogs of the Board: above other windows,
// off the taskbar and the pager, with nothing to minimise or maximise, at every showing.
TEST_F(BoardJourney, ThePromptsAreDialogsThatStayOffTheTaskbarAtEveryShowing)
{
    ASSERT_TRUE(startOnDesktops(3, 0));
    const auto property = [](quint32 window, const char *name) {
        return QString::fromUtf8(output({"xprop", "-id", QString::number(window), QString::fromLatin1(name)}));
    };
    const struct {
        const char *keys;
        const char *text;
    } prompts[] = {{"ctrl+n", "New desktop"}, {"ctrl+BackSpace", "Delete “Desktop 1”?"}};
    for (const auto &prompt : prompts) {
        for (int showing = 1; showing <= 2; ++showing) {
            SCOPED_TRACE(std::string(prompt.text) + ", showing " + std::to_string(showing));
            ASSERT_TRUE(openBoard());
            key(QString::fromLatin1(prompt.keys));
            ASSERT_TRUE(waitForItemNamed(QString::fromUtf8(prompt.text))) << "no prompt";
            std::optional<quint32> window;
            ASSERT_TRUE(waitFor([&] {
                for (const quint32 candidate : vorluneWindows()) {
                    // The prompt is Vorlune's one dialog.
                    if (property(candidate, "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_DIALOG"))
                        window = candidate;
                }
                return window.has_value();
            })) << "the prompt is no dialog of its own";
            EXPECT_TRUE(waitFor([&] {
                const QString state = property(*window, "_NET_WM_STATE");
                return state.contains("_NET_WM_STATE_SKIP_TASKBAR") && state.contains("_NET_WM_STATE_SKIP_PAGER") &&
                       state.contains("_NET_WM_STATE_ABOVE");
            })) << property(*window, "_NET_WM_STATE").toStdString();
            EXPECT_TRUE(property(*window, "WM_TRANSIENT_FOR").contains("window id"))
                << property(*window, "WM_TRANSIENT_FOR").toStdString();
            // The frame draws the buttons the Motif decorations ask for: no minimise (0x20), no maximise (0x10).
            const QStringList motif = property(*window, "_MOTIF_WM_HINTS").section(u'=', 1).split(u',');
            ASSERT_EQ(motif.size(), 5) << property(*window, "_MOTIF_WM_HINTS").toStdString();
            EXPECT_EQ(motif[2].trimmed().toUInt(nullptr, 16) & 0x30u, 0u) << motif.join(u',').toStdString();
            // Where the window manager lists what a user may do with the window; openbox
            // offers to minimise any dialog, and fluxbox to maximise one, whatever it asks
            // (a minimised prompt ends: AMinimisedPromptEndsAndLeavesTheBoardAndTheTrayAnswering).
            const QString actions = property(*window, "_NET_WM_ALLOWED_ACTIONS");
            const QString manager = qEnvironmentVariable("VORLUNE_TEST_WM", QStringLiteral("openbox"));
            if (actions.contains("_NET_WM_ACTION_")) {
                if (manager != QStringLiteral("fluxbox")) {
                    EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MAXIMIZE")) << actions.toStdString();
                }
                if (manager != QStringLiteral("openbox")) {
                    EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MINIMIZE")) << actions.toStdString();
                }
            }
            ASSERT_TRUE(clickItem(QStringLiteral("Cancel"), QStringLiteral("push button")));
            ASSERT_TRUE(waitFor([&] { return !showsText(QString::fromUtf8(prompt.text)); }));
        }
    }
    EXPECT_EQ(numberOfDesktops(), 3u);
}

// Whatever the window manager does with a prompt of the Board (sends it to another
// desktop, buries it under another window), the next Alt+1 or click on the tray icon
// brings it to the desktop in view with the keyboard: nothing else of Vorlune answers
// while it waits.
TEST_F(BoardJourney, APromptPutAwayComesBackWithTheKeyboardOnTheNextAltOneOrTrayClick)
{
    ASSERT_TRUE(startOnDesktops(3, 0));
    const auto held = windowOn(0);
    const struct {
        const char *offer;
        const char *text;
    } prompts[] = {{"New Desktop", "New desktop"}, {"Delete 2 Empty Desktops", "Delete 2 empty desktops?"}};
    for (const auto &prompt : prompts) {
        for (const PutAway how : {PutAway::onAnotherDesktop, PutAway::lowered}) {
            // Alt+1, or a click on the tray icon with the left or the right button.
            for (const int trayButton : {0, 1, 3}) {
                SCOPED_TRACE(std::string(prompt.text) + ", " + describe(how) + ", "
                             + (trayButton ? "tray button " + std::to_string(trayButton) : "Alt+1"));
                ASSERT_TRUE(switchTo(0));
                ASSERT_TRUE(openBoard());
                const auto offer = waitForItemNamed(QString::fromUtf8(prompt.offer));
                ASSERT_TRUE(offer) << "the Board does not offer " << prompt.offer;
                clickAt(offer->rect.center());
                const auto shown = waitForItemNamed(QString::fromUtf8(prompt.text));
                ASSERT_TRUE(shown) << "no prompt";
                const std::optional<quint32> window = windowHolding(*shown);
                ASSERT_TRUE(window) << "the prompt is no window of its own";
                std::unique_ptr<TestWindow> cover;
                ASSERT_TRUE(putAway(*window, how, cover));
                if (how == PutAway::onAnotherDesktop && windowManager() == "fluxbox") {
                    // fluxbox closes a prompt it sends to another desktop: Vorlune is free.
                    EXPECT_TRUE(waitFor([&] { return !showsText(QString::fromUtf8(prompt.text)); }));
                    continue;
                }

                if (trayButton)
                    ASSERT_TRUE(clickTrayIcon(trayButton));
                else
                    key("alt+1");
                EXPECT_TRUE(isBack(*window, cover.get()));
                // Answered from the keyboard: Escape cancels it (it would close a menu
                // opened instead).
                key("Escape");
                EXPECT_TRUE(waitFor([&] { return !showsText(QString::fromUtf8(prompt.text)); }))
                    << "the prompt did not take Escape";
            }
        }
    }
    EXPECT_EQ(numberOfDesktops(), 3u);
}

// The list of chords opens in a window of its own, dark as the popover it belongs
// to, every time it opens: read from that window's pixels, not from the program.
TEST_F(BoardJourney, TheChordListIsDarkEachTimeItOpens)
{
    ASSERT_TRUE(startOnDesktops(3, 0));
    ASSERT_TRUE(openBoard());
    ASSERT_TRUE(clickItem(QStringLiteral("Board settings")));
    // The popover's rows, where it lays them out: the tick of the chord tap, then the list.
    const auto popover = [&]() -> std::optional<QRect> {
        const QByteArray found =
            output({"xdotool", "search", "--onlyvisible", "--name", "^Vorlune Board settings$"}).trimmed();
        return found.isEmpty() ? std::nullopt : std::optional<QRect>(windowGeometry(found.split('\n').first().toUInt()));
    };
    std::optional<QRect> shownAt;
    ASSERT_TRUE(waitFor([&] { return (shownAt = popover()).has_value(); })) << "the gear opened no popover";
    clickAt(shownAt->topLeft() + QPoint(22, 411));
    const QPoint picker = shownAt->topLeft() + QPoint(214, 447);
    Display *display = desktop.display();
    // Shares of dark and of near-white pixels in `area` of the screen, read from the
    // topmost window there (the list is no window of the window manager's).
    const auto shades = [&](const QRect &area) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        Window top = 0;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable
                && attributes.override_redirect
                && QRect(attributes.x, attributes.y, attributes.width, attributes.height).contains(area))
                top = children[i];
        }
        if (children)
            XFree(children);
        const QRect frame = top ? rootFrame(display, top) : QRect();
        XImage *image = top ? XGetImage(display, top, area.x() - frame.x(), area.y() - frame.y(), unsigned(area.width()),
                                        unsigned(area.height()), AllPlanes, ZPixmap)
                            : nullptr;
        if (!image)
            return std::pair(0.0, 1.0);
        int dark = 0, white = 0;
        for (int y = 0; y < area.height(); ++y) {
            for (int x = 0; x < area.width(); ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                const int luminance = int(0.3 * ((pixel >> 16) & 0xFF) + 0.59 * ((pixel >> 8) & 0xFF) + 0.11 * (pixel & 0xFF));
                dark += luminance < 90;
                white += luminance > 225;
            }
        }
        XDestroyImage(image);
        const double all = double(area.width()) * area.height();
        return std::pair(dark / all, white / all);
    };
    // The rows below the chosen one, which the list lays over the picker.
    const QRect rows(picker + QPoint(-120, 24), QSize(240, 50));
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        clickAt(picker);
        std::pair<double, double> shown;
        EXPECT_TRUE(waitFor([&] {
            shown = shades(rows);
            return shown.first > 0.5 && shown.second < 0.25;
        })) << "the list is " << int(shown.first * 100) << "% dark and " << int(shown.second * 100) << "% white";
        key("Escape");
        if (opening == 2)
            break;
        // Escape from the list may close the popover too, not the Board: opened again.
        if (!waitFor([&] { return popover().has_value(); }, 2000)) {
            if (tileNames().isEmpty()) {
                ASSERT_TRUE(openBoard());
            }
            ASSERT_TRUE(clickItem(QStringLiteral("Board settings")));
            ASSERT_TRUE(waitFor([&] { return popover().has_value(); }));
        }
    }
}

// A prompt the window manager minimises, which openbox offers for any dialog, would
// hold up the Board and the tray's menu with nothing on screen: it ends as Cancel.
TEST_F(BoardJourney, AMinimisedPromptEndsAndLeavesTheBoardAndTheTrayAnswering)
{
    ASSERT_TRUE(startOnDesktops(3, 0));
    const struct {
        const char *keys;
        const char *text;
    } prompts[] = {{"ctrl+n", "New desktop"}, {"ctrl+BackSpace", "Delete “Desktop 1”?"}};
    for (const auto &prompt : prompts) {
        SCOPED_TRACE(prompt.text);
        ASSERT_TRUE(switchTo(0));
        ASSERT_TRUE(openBoard());
        key(QString::fromLatin1(prompt.keys));
        const auto shown = waitForItemNamed(QString::fromUtf8(prompt.text));
        ASSERT_TRUE(shown) << "no prompt";
        const std::optional<quint32> window = windowHolding(*shown);
        ASSERT_TRUE(window) << "the prompt is no window of its own";
        // As the title bar's minimise button does: WM_CHANGE_STATE to the window manager.
        output({"xdotool", "windowminimize", QString::number(*window)});
        const bool ended = waitFor([&] { return !showsText(QString::fromUtf8(prompt.text)); }, 5000);
        if (!ended) {
            // A window manager that refuses to minimise the prompt leaves it in sight.
            XWindowAttributes attributes{};
            ASSERT_TRUE(XGetWindowAttributes(desktop.display(), *window, &attributes));
            ASSERT_EQ(attributes.map_state, IsViewable) << "the minimised prompt stays, out of sight";
            ASSERT_TRUE(clickItem(QStringLiteral("Cancel"), QStringLiteral("push button")));
            ASSERT_TRUE(waitFor([&] { return !showsText(QString::fromUtf8(prompt.text)); }));
        }

        // The Board answers typing and Return, and the tray opens its menu.
        ASSERT_TRUE(openBoard());
        type("Desktop 3");
        ASSERT_TRUE(waitFor([&] { return tileNames().value(0) == "Desktop 3"; }))
            << "the Board did not take the typing: " << tileNames().join(", ").toStdString();
        key("Return");
        EXPECT_TRUE(waitFor([&] { return currentDesktop() == 2u; })) << "Return did not switch";
        EXPECT_TRUE(boardClosed());
        EXPECT_TRUE(openTrayMenu());
        EXPECT_TRUE(closeMenu());
    }
    EXPECT_EQ(numberOfDesktops(), 3u);
}

// A screen reader's user works the Board as a pointer's user does: each tile is an item
// of the list of desktops, whose action switches to its desktop and closes the Board.
TEST_F(BoardJourney, ATilesActionThroughAScreenReaderSwitchesToItsDesktopAndClosesTheBoard)
{
    ASSERT_TRUE(startOnDesktops(3, 0));
    for (const int target : {2, 0}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(openBoard());
        EXPECT_EQ(tileNames(), (QStringList{"Desktop 1", "Desktop 2", "Desktop 3"}));
        ASSERT_TRUE(actOnItem(QStringLiteral("Desktop %1").arg(target + 1)));
        EXPECT_TRUE(waitFor([&] { return currentDesktop() == quint32(target); }))
            << "desktop " << currentDesktop().value_or(99) << " is shown";
        EXPECT_TRUE(boardClosed());
    }
}

// A window manager that replaced another may show a desktop other than the one it
// puts a new window on: xfwm4 comes back with the number of desktops its settings
// hold, still showing the last one of before, past them. Once the new one is ready,
// the shortcut shows the Board over the desktop in view, with the keyboard, as it
// did before, on a later desktop among many as well.
TEST_F(BoardJourney, AfterTheWindowManagerIsReplacedTheShortcutShowsTheBoardWithTheKeyboard)
{
    ASSERT_TRUE(startOnDesktops(6, 5));
    const auto typing = windowOn(5, "Typing");
    const auto elsewhere = windowOn(1, "Elsewhere");
    // The Board closes when it loses the keyboard: the shortcut is pressed once the
    // window manager has given it to the window typed in, not while it still may.
    ASSERT_TRUE(giveKeyboardTo(*typing));
    ASSERT_TRUE(openBoard());
    key("Escape");
    ASSERT_TRUE(boardClosed());

    ASSERT_TRUE(desktop.restartWindowManagerAndWait({typing->id(), elsewhere->id()}));
    // The tray icon goes back into the tray, which restarts with fluxbox and icewm.
    ASSERT_TRUE(waitFor([&] { return trayIconEmbedded(); }, 60'000)) << "the tray icon did not come back";
    // Having taken on every window, the new one gives the keyboard to a window of its
    // choice, icewm more than once. The user goes back to the window they typed in and
    // presses the shortcut once the window manager has given it the keyboard: asked
    // after its start, it answers after what it chose at its start.
    ASSERT_TRUE(giveKeyboardTo(*typing));
    key("alt+1");
    const auto board = waitForWindow(QStringLiteral("Vorlune Board"), 30'000);
    ASSERT_TRUE(board) << "Alt+1 did not show the Board";
    EXPECT_TRUE(waitFor([&] { return activeWindow() == *board; }, 30'000))
        << "the Board did not take the keyboard; " << keyboardHolder() << " has it";
    type(QStringLiteral("2"));
    key("Return");
    EXPECT_TRUE(waitFor([&] { return currentDesktop() == 1u; }, 30'000))
        << "desktop " << currentDesktop().value_or(99) << " is shown";
    EXPECT_TRUE(boardClosed());
}

// The bottom bar's chips are buttons to a screen reader, whose action opens their prompt.
TEST_F(BoardJourney, TheChipsActionsThroughAScreenReaderOpenTheirPrompts)
{
    ASSERT_TRUE(startOnDesktops(3, 0));
    const struct {
        QString chip;
        QString prompt;
        QString confirm;
        quint32 desktops;
    } chips[] = {{"Delete 2 Empty Desktops", "Delete 2 empty desktops?", "Delete 2 Desktops", 1},
                 {"New Desktop", "New desktop", "Add Desktop", 2}};
    for (const auto &chip : chips) {
        SCOPED_TRACE(chip.chip.toStdString());
        if (tileNames().isEmpty()) {
            ASSERT_TRUE(openBoard());
        }
        // The empty desktops are offered once their windows are counted.
        ASSERT_TRUE(waitForItemNamed(chip.chip, QStringLiteral("push button"), 30'000)) << "no such button";
        ASSERT_TRUE(actOnItem(chip.chip));
        ASSERT_TRUE(waitForText(chip.prompt)) << "no prompt";
        ASSERT_TRUE(actOnItem(chip.confirm));
        EXPECT_TRUE(waitFor([&] { return numberOfDesktops() == chip.desktops; }, 30'000))
            << numberOfDesktops().value_or(0) << " desktops";
    }
}
