/*
 * Sends key presses to BoardKeyCommands over a BoardModel filled from a fake window server, then
 * checks whether they count as handled and what they change. The callbacks and the
 * switchedFromBoard signal write into one list of strings, so a test sees both what happened and
 * in which order. The board has to exist before the first press: open builds it for one display,
 * while the two-display test calls makeBoard itself. A desktop switch finishes after the key press
 * has returned, so tests wait for the list to grow before they read its outcome.
 */
#include "Vorlune/board/BoardTestSupport.h"

#include "Vorlune/board/BoardKeyCommands.h"
#include "Vorlune/board/BoardModel.h"

using namespace vorlune;
using namespace vorlune::app;
using namespace vorlune::app::test;

namespace {

class BoardKeyCommandsTest : public BoardTest {
protected:
    // Desktop 2 is named before the board is made, so the model's first list already holds "Mail".
    // The others keep generated names such as "Desktop 3".
    void open(int desktops = 4)
    {
        buildMain(desktops);
        rename(2, QStringLiteral("Mail"));
        settle();
        makeBoard(QStringLiteral("Main"));
    }

    // The display is prepared before reset, which builds the list for it. A test with its own
    // display layout calls this directly instead of open.
    void makeBoard(const QString &display)
    {
        model = newModel();
        model->prepare(DisplayId{display}, std::nullopt, false);
        model->reset();
        commands = std::make_unique<BoardKeyCommands>(state->catalog(), services().switchTo);
        commands->close = [this] { events << QStringLiteral("close"); };
        commands->promptNewDesktop = [this](BoardModel &board, QScreen *) {
            // A question mark is added if the callback gets a board other than the fixture's,
            // which makes the comparison with a plain "new desktop" fail.
            events << QStringLiteral("new desktop") + (&board == model.get() ? QString() : QStringLiteral("?"));
        };
        commands->confirmDelete = [this](const Desktop &desktop, QScreen *) {
            events << QStringLiteral("delete ") + desktop.displayName();
        };
        QObject::connect(commands.get(), &BoardKeyCommands::switchedFromBoard, [this](const Desktop &desktop) {
            events << QStringLiteral("switched ") + desktop.displayName();
        });
        commands->showToast = [this](const QString &text, double seconds) {
            events << QStringLiteral("toast %1 %2").arg(text).arg(seconds);
        };
    }

    // Returns true when the key was consumed and false when it should pass on. The screen is null,
    // which the callbacks here ignore.
    bool press(int key, const QString &text = {}, Qt::KeyboardModifiers modifiers = {})
    {
        return commands->handleKeyDown(BoardKeyEvent{key, text, modifiers}, *model, nullptr);
    }

    // The key code is the upper-case character, which for ASCII letters equals Qt's code: "m"
    // becomes 0x4D, Qt::Key_M. Empty text presses nothing and returns true.
    bool type(const QString &text)
    {
        bool handled = true;
        // The press stands on the left of the && so that it still runs after an earlier character
        // was refused.
        for (const QChar c : text)
            handled = press(c.toUpper().unicode(), QString(c)) && handled;
        return handled;
    }

    std::unique_ptr<BoardModel> model;
    std::unique_ptr<BoardKeyCommands> commands;
    QStringList events;
};

} // namespace

TEST_F(BoardKeyCommandsTest, TypingFiltersAndReturnSwitchesToTheBestMatch)
{
    open();
    EXPECT_TRUE(type(QStringLiteral("mai")));
    EXPECT_EQ(model->query(), QStringLiteral("mai"));
    EXPECT_EQ(model->selectedKey(), key(2));

    // The board closes during the key press itself; the switch is reported later, which is why the
    // second event is waited for and the first is not.
    EXPECT_TRUE(press(Qt::Key_Return));
    EXPECT_EQ(events.value(0), QStringLiteral("close"));
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));
    EXPECT_EQ(events[1], QStringLiteral("switched Mail"));
    EXPECT_EQ(fakes.server->display(QStringLiteral("Main"))->current, 2u);
}

TEST_F(BoardKeyCommandsTest, KeysThatAreNotTextPassOn)
{
    open();
    // The cases share one board and run in order, so text typed by an earlier case stays in the
    // query for the later ones.
    const struct {
        const char *name;
        int key;
        QString text;
        Qt::KeyboardModifiers modifiers;
        bool handled;
    } cases[] = {
        {"shifted letter types", Qt::Key_M, "M", Qt::ShiftModifier, true},
        {"alt letter types", Qt::Key_E, "é", Qt::AltModifier, true},
        {"ctrl letter", Qt::Key_Q, "\x11", Qt::ControlModifier, false},
        {"ctrl c", Qt::Key_C, "\x03", Qt::ControlModifier, false},
        {"super letter", Qt::Key_K, "k", Qt::MetaModifier, false},
        {"tab on one display", Qt::Key_Tab, "\t", {}, false},
        {"format character", 0, QString(QChar(0x200B)), {}, false},
        {"no text", Qt::Key_F5, "", {}, false},
        {"ctrl a is swallowed", Qt::Key_A, "\x01", Qt::ControlModifier, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(press(c.key, c.text, c.modifiers), c.handled);
    }
    // Two of the nine cases leave text behind, "M" and then "é". Ctrl+A counts as handled yet adds
    // nothing, and the zero-width space is neither handled nor typed.
    EXPECT_EQ(model->query(), QStringLiteral("Mé"));
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(BoardKeyCommandsTest, DigitsJumpOnlyWithAnEmptyQueryAndAnExistingTile)
{
    open(3);
    // No tile has the number 0, so the digit is typed as text. The query is emptied after each
    // such digit because a jump needs it empty.
    EXPECT_TRUE(press(Qt::Key_0, QStringLiteral("0")));
    EXPECT_EQ(model->query(), QStringLiteral("0"));
    model->setQuery(QString());
    EXPECT_TRUE(press(Qt::Key_4, QStringLiteral("4")));
    EXPECT_EQ(model->query(), QStringLiteral("4")); // only three tiles
    model->setQuery(QString());
    EXPECT_TRUE(events.isEmpty());

    // Ctrl and Super do not stop a jump.
    EXPECT_TRUE(press(Qt::Key_3, QStringLiteral("\x00"), Qt::ControlModifier));
    // With three tiles and an empty query, 3 names the last tile: the board closes first and the
    // switch is reported afterwards.
    EXPECT_EQ(events.value(0), QStringLiteral("close"));
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));
    EXPECT_EQ(events[1], QStringLiteral("switched Desktop 3"));
    EXPECT_TRUE(press(Qt::Key_2, QString(), Qt::MetaModifier));
    // The list is not cleared between the jumps, so the second one adds its close at index 2 and
    // its switch at index 3.
    ASSERT_TRUE(waitFor([&] { return events.size() == 4; }));
    EXPECT_EQ(events[3], QStringLiteral("switched Mail"));
}

TEST_F(BoardKeyCommandsTest, ReturnOnTheShownDesktopClosesQuietlyAndAFailedSwitchIsToasted)
{
    open();
    model->setSelectedKey(key(1)); // already showing
    EXPECT_TRUE(press(Qt::Key_Enter));
    // Waiting for the engine to land gives a wrong "switched" event the time to appear. Checking
    // straight after the key press would pass too early.
    ASSERT_TRUE(waitFor([&] { return !engine->landed.isEmpty(); }));
    settle();
    EXPECT_EQ(events, QStringList{QStringLiteral("close")});

    // A desktop that went away since the Board opened.
    events.clear();
    // A copy is taken while the desktop still exists, because the catalog may no longer find the
    // key once the space is removed.
    const Desktop gone = *state->catalog().desktopForKey(key(4));
    fakes.server->displays[0].spaces.removeLast();
    emit fakes.events.activeDesktopChanged(); // as the window manager announces it
    // Calling the switch directly skips the key handling, so no "close" comes before the toast.
    commands->switchFromBoard(gone);
    ASSERT_TRUE(waitFor([&] { return !events.isEmpty(); }));
    EXPECT_EQ(events, QStringList{QStringLiteral("toast That desktop no longer exists. 2.2")});

    // Nothing selected: consumed, and the Board stays.
    events.clear();
    // No desktop matches this query, which leaves the selection empty.
    model->setQuery(QStringLiteral("zzzz"));
    EXPECT_TRUE(press(Qt::Key_Return));
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(BoardKeyCommandsTest, RenameTakesTheTypingAndEscapeStepsBack)
{
    open();
    model->setSelectedKey(key(2));
    // Ctrl+Return starts a rename of the selected desktop, with its present name as the text.
    EXPECT_TRUE(press(Qt::Key_Return, QStringLiteral("\r"), Qt::ControlModifier));
    EXPECT_EQ(model->renamingKey(), key(2));
    EXPECT_EQ(model->renameText(), QStringLiteral("Mail"));
    // End drops the initial selection. Without it Backspace would erase the whole name; with it
    // "Mail" becomes "Mai", and typing "ls" gives "Mails".
    EXPECT_TRUE(press(Qt::Key_End));
    EXPECT_TRUE(press(Qt::Key_Backspace, QStringLiteral("\b")));
    EXPECT_TRUE(type(QStringLiteral("ls")));
    EXPECT_EQ(model->renameText(), QStringLiteral("Mails"));
    EXPECT_EQ(model->query(), QString());
    // During a rename the arrow is consumed without ending it, and Space is a character of the
    // name instead of the key for the full-size view. The trailing space is trimmed when Return
    // commits.
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_TRUE(press(Qt::Key_Space, QStringLiteral(" ")));
    EXPECT_EQ(model->renameText(), QStringLiteral("Mails "));

    EXPECT_TRUE(press(Qt::Key_Return));
    EXPECT_EQ(model->renamingKey(), std::nullopt);
    EXPECT_EQ(state->catalog().desktopForKey(key(2))->record->name, QStringLiteral("Mails"));

    // Escape: the rename, then the full-size view, then the Board.
    settle();
    model->setSelectedKey(key(2));
    press(Qt::Key_Return, QString(), Qt::ControlModifier);
    // The space replaces the selected name; Escape keeps the desktop's name.
    EXPECT_TRUE(press(Qt::Key_Space, QStringLiteral(" ")));
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_EQ(model->renamingKey(), std::nullopt);
    // Escape ends the rename but leaves the typed text in place, so renamingKey is what tells
    // whether a rename is running.
    EXPECT_EQ(model->renameText(), QStringLiteral(" "));
    EXPECT_EQ(state->catalog().desktopForKey(key(2))->record->name, QStringLiteral("Mails"));
    EXPECT_TRUE(events.isEmpty());
    // With the rename over, the same Space key opens the full-size view.
    EXPECT_TRUE(press(Qt::Key_Space, QStringLiteral(" ")));
    EXPECT_EQ(model->expandedKey(), key(2));
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_EQ(model->expandedKey(), std::nullopt);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_EQ(events, QStringList{QStringLiteral("close")});
}

TEST_F(BoardKeyCommandsTest, TheRenameFieldAnswersTheEditingKeysOfEveryTextField)
{
    struct Press {
        int key;
        QString text;
        Qt::KeyboardModifiers modifiers;
    };
    // Ctrl presses carry a control character as their text, such as 0x01 for Ctrl+A. The cases
    // also show that none of these characters ends up in the name.
    const Press end{Qt::Key_End, {}, {}}, home{Qt::Key_Home, {}, {}}, left{Qt::Key_Left, {}, {}};
    const Press selectAll{Qt::Key_A, QStringLiteral("\x01"), Qt::ControlModifier};
    const Press selectToStart{Qt::Key_Home, {}, Qt::ShiftModifier};
    const Press eraseWord{Qt::Key_Backspace, QStringLiteral("\b"), Qt::ControlModifier};
    const Press erase{Qt::Key_Delete, QStringLiteral("\x7f"), {}};
    const Press copy{Qt::Key_C, QStringLiteral("\x03"), Qt::ControlModifier};
    const Press paste{Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier};
    const Press undo{Qt::Key_Z, QStringLiteral("\x1a"), Qt::ControlModifier};
    // Each case presses its keys, types its text and compares the field. In "left, then delete",
    // Left moves to the start of the selected "Mail", Delete leaves "ail", and typing "M" restores
    // "Mail".
    const struct {
        const char *what;
        QList<Press> keys;
        QString typed;
        QString name;
    } cases[] = {
        {"the name starts selected", {}, QStringLiteral("Web"), QStringLiteral("Web")},
        {"select all", {end, selectAll}, QStringLiteral("Web"), QStringLiteral("Web")},
        {"shift+home", {end, selectToStart}, QStringLiteral("Web"), QStringLiteral("Web")},
        {"home", {home}, QStringLiteral("My "), QStringLiteral("My Mail")},
        {"left, then delete", {left, erase}, QStringLiteral("M"), QStringLiteral("Mail")},
        {"ctrl+backspace", {end, eraseWord}, QStringLiteral("Web"), QStringLiteral("Web")},
        {"copy and paste", {copy, end, paste}, QString(), QStringLiteral("MailMail")},
        {"undo", {end, eraseWord, undo}, QString(), QStringLiteral("Mail")},
    };
    open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each round begins a new rename of the same desktop. The Escape at its end discards the
        // edit, so the next round starts from "Mail" again.
        model->setSelectedKey(key(2));
        ASSERT_TRUE(press(Qt::Key_Return, QStringLiteral("\r"), Qt::ControlModifier));
        for (const Press &pressed : c.keys)
            EXPECT_TRUE(press(pressed.key, pressed.text, pressed.modifiers));
        EXPECT_TRUE(type(c.typed));
        EXPECT_EQ(model->renameText(), c.name);
        EXPECT_EQ(model->renamingKey(), key(2)) << "a key ended the rename";
        EXPECT_TRUE(press(Qt::Key_Escape));
    }
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(state->catalog().desktopForKey(key(2))->record->name, QStringLiteral("Mail"));
}

TEST_F(BoardKeyCommandsTest, AnOpenPopoverTakesEveryKeyButEscape)
{
    open();
    // While a popover is open, letters and Return are reported as not handled. Escape closes the
    // popover and leaves the board open, so no event is recorded.
    model->setEditingKey(key(2));
    EXPECT_FALSE(press(Qt::Key_A, QStringLiteral("a")));
    EXPECT_FALSE(press(Qt::Key_Return));
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_EQ(model->editingKey(), std::nullopt);
    model->setSettingsOpen(true);
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_FALSE(model->settingsOpen());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(BoardKeyCommandsTest, DeleteEditsTheQueryAndCtrlDeleteAsksToDeleteADeletableDesktop)
{
    open(2);
    EXPECT_TRUE(press(Qt::Key_Backspace, QStringLiteral("\b")));
    EXPECT_EQ(model->query(), QString());
    // The emoji takes two UTF-16 units. One Backspace has to remove both, or half a surrogate pair
    // would stay in the query.
    model->setQuery(QStringLiteral("ma😀"));
    EXPECT_TRUE(press(Qt::Key_Backspace, QStringLiteral("\b")));
    EXPECT_EQ(model->query(), QStringLiteral("ma"));

    // Ctrl+Delete asks even while a query is typed.
    model->setSelectedKey(key(2));
    // The command asks through confirmDelete and deletes nothing itself, and the typed query
    // survives it.
    EXPECT_TRUE(press(Qt::Key_Backspace, QStringLiteral("\b"), Qt::ControlModifier));
    EXPECT_EQ(events, QStringList{QStringLiteral("delete Mail")});
    EXPECT_EQ(model->query(), QStringLiteral("ma"));

    // The last ordinary desktop of a display cannot go: the key clears the query.
    events.clear();
    // Removing the second of two spaces leaves desktop 1 as the last one on its display.
    fakes.server->displays[0].spaces.removeLast();
    state->catalog().refresh();
    settle();
    model->setSelectedKey(key(1));
    EXPECT_TRUE(press(Qt::Key_Backspace, QStringLiteral("\b"), Qt::ControlModifier));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(model->query(), QString());
}

TEST_F(BoardKeyCommandsTest, CtrlLettersRunBoardCommands)
{
    open();
    model->setSelectedKey(key(2));
    // Dimming works here because desktop 2 has a name. It reports no event, so the list below
    // holds just the other two commands.
    EXPECT_TRUE(press(Qt::Key_D, QStringLiteral("\x04"), Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(state->catalog().desktopForKey(key(2))->isDimmed());
    EXPECT_TRUE(press(Qt::Key_N, QStringLiteral("\x0e"), Qt::ControlModifier));
    EXPECT_TRUE(press(Qt::Key_W, QStringLiteral("\x17"), Qt::ControlModifier));
    EXPECT_EQ(events, (QStringList{QStringLiteral("new desktop"), QStringLiteral("close")}));
}

TEST_F(BoardKeyCommandsTest, TabChangesTheScopeOnlyWhereThePickerShows)
{
    buildTwoDisplays(2, 2);
    makeBoard(FakeWindowServer::displayA);
    EXPECT_TRUE(press(Qt::Key_Tab, QStringLiteral("\t")));
    EXPECT_EQ(model->scopeTag(), FakeWindowServer::displayB);
    // Linking the desktops hides the scope picker at once, without reopening the board. Tab then
    // passes on and the scope stays on the second display.
    linkMailDesktops();
    EXPECT_FALSE(press(Qt::Key_Tab, QStringLiteral("\t")));
    EXPECT_EQ(model->scopeTag(), FakeWindowServer::displayB);
}
