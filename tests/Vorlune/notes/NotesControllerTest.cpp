/*
 * Runs the notes controller against a fake window server and a real notes store, and checks which
 * note windows show, on which desktop and what ends up on disk. A test stores records first, calls
 * build(), then refreshes the catalog, which is what tells the controller the current desktop and
 * brings its panel or nub up. Saves do not wait for real timers: they collect in a list with their
 * delays, and the test decides which run and when. A second build() over the same store stands for
 * a restart. Panels are reached by key, and null means that no window was made.
 */
#include "Vorlune/FakeAppStateTest.h"
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/AppState.h"
#include "Vorlune/notes/NoteDocument.h"
#include "Vorlune/notes/NotePanel.h"
#include "Vorlune/notes/NotesController.h"
#include "Vorlune/notes/NubPanel.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/common/StoredFile.h"
#include "core/tracking/Checklist.h"
#include "core/tracking/NotesStore.h"
#include "platform/fake/FakeWindowServer.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

using namespace vorlune;
using namespace vorlune::app;
using fake::FakeWindowServer;

namespace {

// A task the controller put off. The QPointer turns null when the context object is destroyed, so
// runPending() can drop the task as a timer bound to that object would.
struct Pending {
    std::chrono::milliseconds delay;
    QPointer<QObject> context;
    std::function<void()> task;
};

// The screen every note lands on: a panel along the top takes 30 pixels.
const NoteScreen screen{QRect(0, 0, 1000, 800), QRect(0, 30, 1000, 770)};
// 40 inside the right edge of the visible area, centred vertically.
const QRect defaultPlace(640, 295, 320, 240);

// Shares one AppState between the controllers of a test, so only the controller's own memory is
// lost when it is rebuilt. Space numbers 1 to 3 name the desktops, and key() turns them into the
// keys the store uses.
class NotesControllerTest : public vorlune::test::FakeAppStateTest {
protected:
    void SetUp() override
    {
        // The base comes first: the state is built from its settings and fakes.
        FakeAppStateTest::SetUp();
        fakes.useOneDisplay(3, QStringLiteral("D1"));
        state = std::make_unique<AppState>(*settings, fakes.quietEnvironment());
    }

    void TearDown() override
    {
        // The controller works on services that belong to the state, so it goes before the base
        // tears down.
        controller.reset();
        FakeAppStateTest::TearDown();
    }

    // Wires a new controller to the state and replaces its outward calls with fakes. Calling it
    // again constructs the new controller before the old one is destroyed, and leaves the store
    // and the pending list as they are. Nothing shows until the catalog is refreshed.
    NotesController &build()
    {
        controller = std::make_unique<NotesController>(NotesController::Services{
            *settings, state->catalog(), state->notes(), state->ewmh(), state->displayHelpers()});
        // The state outlives the controller, and this callback stays set after controller.reset(),
        // hence the check.
        state->onCurrentDesktopChanged = [this](const std::optional<Desktop> &desktop) {
            if (controller)
                controller->currentDesktopChanged(desktop);
        };
        // Needs no such check: Qt drops the connection when the receiving controller is destroyed.
        QObject::connect(state.get(), &AppState::desktopDeleted, controller.get(), &NotesController::forgetKey);
        // The map is keyed by address, and a window of the new controller may get the address of
        // an old one and would then inherit its number.
        windowNumbers.clear();
        // Nothing runs by itself here. The delay is only recorded, so tests can check it without
        // waiting.
        controller->schedule = [this](std::chrono::milliseconds delay, QObject *context, std::function<void()> task) {
            pending.append({delay, context, std::move(task)});
        };
        controller->screens = [] { return QList<NoteScreen>{screen}; };
        controller->screenForDisplay = [](const QString &) { return std::optional<NoteScreen>(screen); };
        // Every note window is known to the fake window manager, first on every desktop.
        controller->windowNumber = [this](QWidget &window) {
            // A hidden window gets 0 and is not registered, so no entry appears in the fake server
            // for a note that never showed.
            if (!window.isVisible())
                return quint32(0);
            // A window is registered once and keeps its number when hidden and shown again. It
            // starts on all three desktops, so finding it on a single one later proves that the
            // controller moved it there.
            if (!windowNumbers.contains(&window))
                windowNumbers[&window] = fakes.server->addWindow(fake::FakeWindow::on({1, 2, 3}));
            return windowNumbers[&window];
        };
        return *controller;
    }

    // The desktops a note window is on, as the fake window manager has it.
    QList<quint64> spacesOf(QWidget *window) const
    {
        // The lookup uses value(), which yields 0 for an unregistered widget without adding it to
        // the map.
        for (const fake::FakeWindow &entry : fakes.server->windows) {
            if (entry.number == windowNumbers.value(window))
                return entry.spaces;
        }
        return {};
    }

    // The refresh carries the new desktop through onCurrentDesktopChanged to the controller before
    // this returns, so a test can look at the panels straight after.
    void goTo(quint64 space)
    {
        fakes.server->setCurrentSpace(DisplayId::mainUuid, space);
        state->catalog().refresh();
    }

    void runPending()
    {
        // Runs in the order of scheduling, whatever the delays, and until the list is empty,
        // because a task may schedule more: a long save goes on in slices.
        while (!pending.isEmpty()) {
            // Taken off the list by value before it runs, since the task may append to the list
            // and move its elements.
            const Pending next = pending.takeFirst();
            if (next.context)
                next.task();
        }
    }

    // Replaces the whole record, so edge and offset return to their defaults. A failed ASSERT in a
    // helper ends only the helper, not the test that called it.
    void storeMeta(quint64 space, bool visible, bool docked, std::optional<NoteFrame> frame = std::nullopt)
    {
        NoteMeta meta = NoteMeta::defaultPlacement(QDateTime::currentDateTimeUtc());
        meta.isVisible = visible;
        meta.isDocked = docked;
        meta.frame = frame;
        ASSERT_TRUE(state->notes().saveMeta(meta, key(space)));
    }

    // Goes through the same HTML writer as the editor. Tests that need exact bytes on disk write
    // the file themselves instead.
    void storeText(quint64 space, const QString &text)
    {
        QTextDocument document;
        document.setPlainText(text);
        ASSERT_TRUE(state->notes().saveContent(NoteDocument::html(document), key(space)));
    }

    QString storedText(quint64 space) const
    {
        // Waits for writes under way, so that the text read back is that of the last save.
        state->notes().finishWrites();
        QTextDocument document;
        NoteDocument::setHtml(document, state->notes().loadContent(key(space)));
        return document.toPlainText();
    }

    // Reads the store anew at each call, so it shows what was saved and not what the controller
    // remembers.
    NoteMeta meta(quint64 space) const { return state->notes().loadMeta(key(space)); }
    NotePanel *panel(quint64 space) const { return controller->panelForKey(key(space)); }
    NubPanel *nub(quint64 space) const { return controller->nubForKey(key(space)); }
    static QString key(quint64 space) { return FakeWindowServer::spaceUuid(space); }

    // Edits the document through a cursor and sends no key events, so it works on a hidden panel
    // too. The cursor is a copy: the editor's own selection is not set by it.
    static void type(NotePanel &note, const QString &text)
    {
        QTextCursor cursor = note.textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    }

    std::unique_ptr<NotesController> controller;
    QList<Pending> pending;
    QHash<QWidget *, quint32> windowNumbers;
};

} // namespace

// A panel is made when its desktop first becomes current. Panel 2 is therefore null at first,
// although its record says visible, and panel 1 stays pinned to desktop 1 after the switch.
TEST_F(NotesControllerTest, TheCurrentDesktopsNoteShowsOnThatDesktopAloneAndFollowsChanges)
{
    storeMeta(1, true, false);
    storeText(1, QStringLiteral("Plan the week"));
    storeMeta(2, true, false);
    storeText(2, QStringLiteral("Inbox zero"));
    build();

    state->catalog().refresh();
    ASSERT_NE(panel(1), nullptr);
    EXPECT_TRUE(panel(1)->isVisible());
    EXPECT_EQ(panel(1)->document()->toPlainText(), QStringLiteral("Plan the week"));
    EXPECT_EQ(panel(1)->windowTitle(), QStringLiteral("Desktop 1"));
    EXPECT_EQ(spacesOf(panel(1)), QList<quint64>{1});
    EXPECT_EQ(panel(2), nullptr);

    goTo(2);
    ASSERT_NE(panel(2), nullptr);
    EXPECT_TRUE(panel(2)->isVisible());
    EXPECT_EQ(panel(2)->document()->toPlainText(), QStringLiteral("Inbox zero"));
    EXPECT_EQ(spacesOf(panel(2)), QList<quint64>{2});
    EXPECT_EQ(spacesOf(panel(1)), QList<quint64>{1}); // left to the window manager to keep off desktop 2

    // A desktop without a record has a hidden note: nothing is made for it.
    goTo(3);
    EXPECT_EQ(panel(3), nullptr);
    EXPECT_EQ(nub(3), nullptr);
    EXPECT_TRUE(pending.isEmpty()); // loading a note is no edit
}

// While the Board is open the notes stand under it, one first shown then as well,
// and all of them are kept above other windows again once it closes.
TEST_F(NotesControllerTest, NotesStandUnderTheOpenBoardEvenOneFirstShownWhileItIsOpen)
{
    storeMeta(1, true, false);
    storeMeta(2, true, false);
    build();
    QHash<QWidget *, bool> keptAbove;
    controller->keepAboveOthers = [&](QWidget &window, bool above) { keptAbove[&window] = above; };
    state->catalog().refresh();
    ASSERT_NE(panel(1), nullptr);

    controller->standUnderBoard(true);
    // The fallback is the opposite of the expected value, so a window for which keepAboveOthers
    // was never called fails the check.
    EXPECT_EQ(keptAbove.value(panel(1), true), false);
    goTo(2);
    ASSERT_NE(panel(2), nullptr);
    ASSERT_TRUE(panel(2)->isVisible());
    EXPECT_EQ(keptAbove.value(panel(2), true), false) << "a note shown while the Board is open stands over it";

    controller->standUnderBoard(false);
    EXPECT_EQ(keptAbove.value(panel(2), false), true);
}

// Hiding keeps the docked flag, so showing brings back the form the note had last. Toggling the
// dock also shows a hidden note: hidden and undocked becomes visible and docked, and the nub
// appears.
TEST_F(NotesControllerTest, ToggledNotesMoveThroughHiddenOpenAndDocked)
{
    struct Row {
        const char *name;
        bool visible, docked;
        bool toggleDock;
        bool visibleAfter, dockedAfter;
    };
    const Row rows[] = {
        {"hidden undocked, show", false, false, false, true, false},
        {"hidden docked, show", false, true, false, true, true},
        {"open, hide", true, false, false, false, false},
        {"docked, hide", true, true, false, false, true},
        {"open, dock", true, false, true, true, true},
        {"docked, undock", true, true, true, true, false},
        {"hidden undocked, dock", false, false, true, true, true},
        {"hidden docked, undock", false, true, true, true, false},
    };
    build();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row writes its starting state straight into the store, and the refresh makes the
        // same controller take it up, whatever the row before left behind.
        storeMeta(1, row.visible, row.docked);
        state->catalog().refresh();
        row.toggleDock ? controller->toggleDock() : controller->toggleVisibility();
        EXPECT_EQ(meta(1).isVisible, row.visibleAfter);
        EXPECT_EQ(meta(1).isDocked, row.dockedAfter);
        // A window that was never made counts as not shown. Panel and nub exclude each other: a
        // visible note has the one or the other, by its docked flag.
        EXPECT_EQ(panel(1) && panel(1)->isVisible(), row.visibleAfter && !row.dockedAfter);
        EXPECT_EQ(nub(1) && nub(1)->isVisible(), row.visibleAfter && row.dockedAfter);
    }
}

TEST_F(NotesControllerTest, DockingKeepsThePanelsFrameAndTheNubSitsAtTheEdge)
{
    build();
    controller->toggleVisibility();
    ASSERT_NE(panel(1), nullptr);
    // With no stored frame the place is computed: x is 1000 - 40 - 320 = 640, and y is 30 + (770 -
    // 240) / 2 = 295.
    EXPECT_EQ(panel(1)->geometry(), defaultPlace);
    EXPECT_EQ(spacesOf(panel(1)), QList<quint64>{1});
    panel(1)->setGeometry(200, 210, 300, 260);

    panel(1)->dockButton()->click();
    EXPECT_FALSE(panel(1)->isVisible());
    ASSERT_NE(nub(1), nullptr);
    // The nub is 24 by 120. Its x is 1000 - 24 = 976; 40% of 770 is 308, so its top is 30 + 308 -
    // 60 = 278.
    EXPECT_TRUE(nub(1)->isVisible());
    // On the right edge of the visible area, its centre 40% of the visible height below its top.
    EXPECT_EQ(nub(1)->geometry(), QRect(976, 30 + 308 - 60, 24, 120));
    EXPECT_EQ(spacesOf(nub(1)), QList<quint64>{1});
    // The record keeps the panel's frame, not the nub's, which is what lets undocking put the
    // panel back where it was.
    EXPECT_EQ(meta(1).frame, (NoteFrame{200, 210, 300, 260}));

    nub(1)->onOpen();
    EXPECT_FALSE(nub(1)->isVisible());
    EXPECT_TRUE(panel(1)->isVisible());
    EXPECT_EQ(panel(1)->geometry(), QRect(200, 210, 300, 260));
    EXPECT_FALSE(meta(1).isDocked);

    // The left edge, further down.
    NoteMeta left = meta(1);
    // At offset 0.5 the centre is 385 below the top of the visible area, so the nub's top is 30 +
    // 385 - 60 = 355, and on the left edge x is 0. The nub that already exists is moved, not
    // replaced by a stale place.
    left.isDocked = true;
    left.edge = NoteEdge::left;
    left.edgeOffset = 0.5;
    ASSERT_TRUE(state->notes().saveMeta(left, key(1)));
    state->catalog().refresh();
    EXPECT_EQ(nub(1)->geometry(), QRect(0, 30 + 385 - 60, 24, 120));
}

TEST_F(NotesControllerTest, AMovedPanelIsRememberedAtOnceAndReopensThereAfterARestart)
{
    build();
    controller->toggleVisibility();
    ASSERT_NE(panel(1), nullptr);
    // The stored frame is compared with the geometry the window really has, not with the numbers
    // asked for, as the platform may adjust a move or a resize.
    const auto frameOf = [](const QWidget *window) {
        const QRect place = window->geometry();
        return NoteFrame{double(place.x()), double(place.y()), double(place.width()), double(place.height())};
    };
    panel(1)->move(120, 140);
    EXPECT_NE(panel(1)->geometry().topLeft(), defaultPlace.topLeft());
    EXPECT_EQ(meta(1).frame, frameOf(panel(1)));
    panel(1)->resize(400, 300);
    EXPECT_EQ(meta(1).frame, frameOf(panel(1)));
    EXPECT_TRUE(meta(1).isVisible);
    const QRect moved = panel(1)->geometry();

    // Only the stored frame can bring the place back, as the first controller and its panels are
    // gone.
    build(); // the next run
    state->catalog().refresh();
    ASSERT_NE(panel(1), nullptr);
    EXPECT_EQ(panel(1)->geometry(), moved);

    // A frame on a display no longer connected falls back to the default place.
    storeMeta(2, true, false, NoteFrame{3000, 100, 320, 240});
    goTo(2);
    ASSERT_NE(panel(2), nullptr);
    // An x of 3000 lies outside the only screen, which ends at 1000. Panel 1 was moved away
    // earlier, so the default place is free and no shift for a taken spot comes in.
    EXPECT_EQ(panel(2)->geometry(), defaultPlace);
}

TEST_F(NotesControllerTest, EditsAreSavedOneDelayAfterTheLastChangeAndAllAtTheEnd)
{
    storeMeta(1, true, false);
    build();
    state->catalog().refresh();
    ASSERT_NE(panel(1), nullptr);

    type(*panel(1), QStringLiteral("Call "));
    type(*panel(1), QStringLiteral("Ana"));
    // Each change queues a task of its own; earlier ones are not withdrawn but find themselves
    // replaced when they run.
    ASSERT_EQ(pending.size(), 2);
    EXPECT_EQ(pending[0].delay, std::chrono::milliseconds(1000));
    EXPECT_FALSE(state->notes().hasNote(key(1)));
    const Pending first = pending.takeFirst();
    first.task(); // replaced by the later change
    EXPECT_FALSE(state->notes().hasNote(key(1)));
    runPending();
    EXPECT_EQ(storedText(1), QStringLiteral("Call Ana"));

    // Quitting within the delay still writes, hidden panels too.
    type(*panel(1), QStringLiteral(" back"));
    // Hidden without going through the controller, so saveAll() has to write the text of a panel
    // that is not on screen.
    panel(1)->hide();
    controller->saveAll();
    EXPECT_EQ(storedText(1), QStringLiteral("Call Ana back"));

    // A pending save does nothing once the controller is gone.
    type(*panel(1), QStringLiteral("!"));
    controller.reset();
    // The text stays without the exclamation mark, which also shows that destroying the controller
    // does not save: an orderly end has to call saveAll() first.
    runPending();
    EXPECT_EQ(storedText(1), QStringLiteral("Call Ana back"));
}

TEST_F(NotesControllerTest, TypingThatNeverPausesIsSavedAtLeastEveryFewSeconds)
{
    using std::chrono::milliseconds;
    // Long enough for a save to be written in several slices between events, short
    // enough to be read at once.
    QString html;
    for (int line = 0; line < 15'000; ++line)
        html += QStringLiteral("<p>%1</p>").arg(line);
    // The text comes to 168,890 characters: 105,000 of tags and 63,890 digits. Above the limit the
    // note would be read later and the panel would still be read-only and empty here.
    ASSERT_LT(html.size(), NotesController::readAtOnceLimit);
    ASSERT_TRUE(storedfile::write(state->notes().documentUrl(key(1)), html.toUtf8()));
    storeMeta(1, true, false);
    build();
    std::chrono::steady_clock::time_point at;
    // The controller reads the time from this variable, so the test sets the moment of each key
    // exactly.
    controller->now = [&at] { return at; };
    state->catalog().refresh();
    ASSERT_NE(panel(1), nullptr);
    // The note's first writing, while idle.
    runPending();
    // Returns the delay of the save that this key scheduled, which is the last one in the list.
    const auto typeAt = [&](int ms, const char *letters) {
        at = std::chrono::steady_clock::time_point(milliseconds(ms));
        type(*panel(1), QString::fromLatin1(letters));
        return pending.last().delay;
    };

    // Each key puts the save off until a pause, never beyond three seconds after the first.
    EXPECT_EQ(typeAt(0, "a"), milliseconds(1000));
    EXPECT_EQ(typeAt(900, "b"), milliseconds(1000));
    // The first unsaved key came at 0, so the save is due by 3000. At 2500 only 500 remain, less
    // than the usual 1000, and at 3100 the time has passed and the delay is 0, not negative.
    EXPECT_EQ(typeAt(2'500, "c"), milliseconds(500));
    EXPECT_EQ(typeAt(3'100, "d"), milliseconds(0));
    // The save due is written in slices between events; the next key stops it, and the
    // save then due is written at once.
    pending.takeLast().task();
    EXPECT_FALSE(storedText(1).endsWith(QStringLiteral("abcd")));
    // Stopping the sliced save does not restart the three seconds: the count still runs from the
    // first unsaved key.
    EXPECT_EQ(typeAt(3'150, "e"), milliseconds(0));
    // The last task is the one that counts. Older, replaced ones are still in the list before it.
    pending.takeLast().task();
    EXPECT_TRUE(storedText(1).endsWith(QStringLiteral("abcde")));
    // Saved, the next key waits for a pause again.
    EXPECT_EQ(typeAt(3'200, "f"), milliseconds(1000));
}

TEST_F(NotesControllerTest, EachChangeIsKeptAsShownForAnEndWhoseMainThreadIsHeld)
{
    storeMeta(1, true, false);
    build();
    state->catalog().refresh();
    ASSERT_NE(panel(1), nullptr);
    runPending();
    // Kept at the change, before anything else the main thread does (a repaint, a
    // reading from the X server), and written from the watch's thread.
    type(*panel(1), QStringLiteral("Call Ana"));
    // No pending save has been run, so the stored text can only come from the copy kept at the
    // change. Joining the thread at once keeps the main thread from handling events meanwhile.
    std::thread([this] { state->notes().writeKept(); }).join();
    EXPECT_EQ(storedText(1), QStringLiteral("Call Ana"));
    type(*panel(1), QStringLiteral(" and Bo"));
    state->notes().writeKept();
    EXPECT_EQ(storedText(1), QStringLiteral("Call Ana and Bo"));

    // Saved since, then changed and undone: what was saved is what shows, and stays.
    runPending();
    type(*panel(1), QStringLiteral(" back"));
    panel(1)->document()->undo();
    // The undo is a change as well and replaces the kept text; otherwise the undone word would be
    // written over the saved note.
    state->notes().writeKept();
    EXPECT_EQ(storedText(1), QStringLiteral("Call Ana and Bo"));
}

TEST_F(NotesControllerTest, AClickedBoxIsTickedSavedAndTheSelectionCollapsesToItsStart)
{
    storeMeta(1, true, false);
    storeText(1, Checklist::unchecked + QStringLiteral("Buy milk\nCall Ana"));
    build();
    state->catalog().refresh();
    NotePanel *note = panel(1);
    ASSERT_NE(note, nullptr);
    QTextCursor selection = note->textCursor();
    selection.setPosition(5);
    // The anchor stays at 5 and the cursor goes to 9, so a collapse to the cursor's side would
    // leave 9 instead of the expected 5.
    selection.setPosition(9, QTextCursor::KeepAnchor);
    note->setTextCursor(selection);

    note->onChecklistToggle(0);
    EXPECT_EQ(note->document()->toPlainText(), Checklist::checked + QStringLiteral("Buy milk\nCall Ana"));
    EXPECT_FALSE(note->textCursor().hasSelection());
    EXPECT_EQ(note->textCursor().position(), 5);
    runPending();
    EXPECT_EQ(storedText(1), Checklist::checked + QStringLiteral("Buy milk\nCall Ana"));

    // A line that is no item is left alone and nothing is saved.
    controller->toggleChecklistItem(key(1), 12);
    // The list was emptied by runPending() just before, so any save scheduled by the refused
    // toggle would show here.
    EXPECT_TRUE(pending.isEmpty());
    note->onChecklistToggle(0);
    runPending();
    EXPECT_EQ(storedText(1), Checklist::unchecked + QStringLiteral("Buy milk\nCall Ana"));
}

TEST_F(NotesControllerTest, WithNotesTurnedOffNothingShowsButTheTogglesStillStore)
{
    storeMeta(1, true, false);
    build();
    state->catalog().refresh();
    controller->toggleDock();
    ASSERT_NE(nub(1), nullptr);
    ASSERT_TRUE(nub(1)->isVisible());

    settings->setShowNotes(false);
    // The setting takes effect on the windows at the next refresh.
    state->catalog().refresh();
    EXPECT_FALSE(panel(1)->isVisible());
    EXPECT_FALSE(nub(1)->isVisible());

    // The toggles go by the stored flags, not by what is on screen. Docked turns to undocked here,
    // and the two toggles below take visible to hidden and back.
    controller->toggleDock(); // undocked, not shown
    EXPECT_FALSE(meta(1).isDocked);
    EXPECT_FALSE(panel(1)->isVisible());
    controller->toggleVisibility(); // hidden
    controller->toggleVisibility(); // visible again
    EXPECT_TRUE(meta(1).isVisible);
    EXPECT_FALSE(panel(1)->isVisible());

    settings->setShowNotes(true);
    state->catalog().refresh();
    EXPECT_TRUE(panel(1)->isVisible());
    EXPECT_FALSE(nub(1)->isVisible());
}

TEST_F(NotesControllerTest, AClosedPanelReturnsAtTheNextRefreshAndAGoneControllerHearsNothing)
{
    storeMeta(1, true, false);
    build();
    state->catalog().refresh();
    ASSERT_NE(panel(1), nullptr);
    // Closing hides the window but leaves the record visible, so the record wins at the next
    // refresh. Only the toggles change whether the note is shown.
    panel(1)->close();
    EXPECT_FALSE(panel(1)->isVisible());
    EXPECT_TRUE(meta(1).isVisible);
    state->catalog().refresh();
    EXPECT_TRUE(panel(1)->isVisible());

    controller.reset();
    state->catalog().refresh(); // must not reach the destroyed controller
    SUCCEED();
}

TEST_F(NotesControllerTest, AForgottenDesktopsNoteIsNotWrittenAgain)
{
    storeMeta(1, true, false);
    build();
    state->catalog().refresh();
    controller->toggleDock();
    // Docked and undocked again, so that both the nub and the panel exist when the desktop is
    // forgotten.
    controller->toggleDock();
    ASSERT_NE(panel(1), nullptr);
    ASSERT_NE(nub(1), nullptr);
    type(*panel(1), QStringLiteral("Draft"));

    // As the Board reports a deleted desktop before it removes the note's files.
    emit state->desktopDeleted(key(1));
    // The order matters: the controller must have dropped the note and its unsaved draft before
    // the files go, or a later save would create them again.
    state->notes().deleteKey(key(1));
    EXPECT_EQ(panel(1), nullptr);
    EXPECT_EQ(nub(1), nullptr);
    // Both ways of saving are tried, the save already queued for the draft and the one at the end.
    runPending();
    controller->saveAll();
    EXPECT_FALSE(state->notes().hasNote(key(1)));
    EXPECT_TRUE(state->notes().keysWithNotes().isEmpty());
}

TEST_F(NotesControllerTest, ThePanelAndTheNubActOnTheirOwnNoteWhicheverDesktopIsCurrent)
{
    storeMeta(1, true, false);
    storeMeta(3, true, false);
    build();
    state->catalog().refresh();
    ASSERT_NE(panel(1), nullptr);
    goTo(3);
    ASSERT_NE(panel(3), nullptr);

    // Desktop 3 is current while note 1 is docked from its own button. Acting on the current
    // desktop would change note 3 instead.
    panel(1)->dockButton()->click();
    EXPECT_TRUE(meta(1).isDocked);
    EXPECT_FALSE(meta(3).isDocked);
    EXPECT_TRUE(panel(3)->isVisible());
    ASSERT_NE(nub(1), nullptr);
    EXPECT_EQ(spacesOf(nub(1)), QList<quint64>{1});

    nub(1)->onOpen();
    EXPECT_FALSE(meta(1).isDocked);
    EXPECT_FALSE(meta(3).isDocked);
    EXPECT_FALSE(nub(1)->isVisible());
    EXPECT_EQ(nub(3), nullptr);
}

TEST_F(NotesControllerTest, NotesOfTwoDesktopsNeverStackAtOneSpot)
{
    // A window manager that removes desktops moves their windows onto another one.
    storeMeta(1, true, false);
    // This stored frame equals the default place, which note 1 takes first because it has no frame
    // of its own.
    storeMeta(3, true, false, NoteFrame{640, 295, 320, 240});
    build();
    state->catalog().refresh();
    goTo(3);
    ASSERT_NE(panel(1), nullptr);
    ASSERT_NE(panel(3), nullptr);
    EXPECT_EQ(panel(1)->geometry(), defaultPlace);
    // The later panel gives way, to the left and downwards by one step of panelCascade, even
    // though its record asks for the taken spot.
    EXPECT_EQ(panel(3)->geometry(), defaultPlace.translated(-NotesController::panelCascade, NotesController::panelCascade));
    // Shown again, each keeps its place.
    goTo(1);
    EXPECT_EQ(panel(1)->geometry(), defaultPlace);
}

// Each row puts something at the record's path that cannot be written as a plain file. The flags
// cannot be read back from there, so the controller has to answer the toggles from memory.
TEST_F(NotesControllerTest, APlacementThatCannotBeStoredIsKeptForTheRunAndEveryToggleAnswersAsUsual)
{
    struct Row {
        const char *name;
        std::function<bool(const QString &path)> block;
    };
    const Row rows[] = {
        {"a pipe", [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"a link to a device", [](const QString &path) { return QFile::link(QStringLiteral("/dev/zero"), path); }},
        {"a folder", [](const QString &path) { return QDir().mkpath(path); }},
    };
    const QString record = state->notes().metaUrl(key(1));
    const auto shows = [this](bool panelShown, bool nubShown) {
        return (panel(1) && panel(1)->isVisible()) == panelShown && (nub(1) && nub(1)->isVisible()) == nubShown;
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.block(record));
        const QFileInfo blocked(record);
        build();
        state->catalog().refresh();
        // An unreadable record counts like none: the note starts hidden, and the first
        // toggleDock() shows it docked.
        EXPECT_TRUE(shows(false, false));

        controller->toggleDock();
        EXPECT_TRUE(shows(false, true)) << "not docked";
        controller->toggleDock();
        EXPECT_TRUE(shows(true, false)) << "not undocked";
        panel(1)->dockButton()->click();
        EXPECT_TRUE(shows(false, true));
        nub(1)->onOpen();
        EXPECT_TRUE(shows(true, false));
        controller->toggleVisibility();
        EXPECT_TRUE(shows(false, false)) << "not hidden";
        controller->toggleVisibility();
        EXPECT_TRUE(shows(true, false)) << "not shown again";
        // The thing in the way must still be of the same kind, so a failed save has not replaced
        // it.
        EXPECT_EQ(QFileInfo(record).isSymLink(), blocked.isSymLink());
        EXPECT_EQ(QFileInfo(record).isDir(), blocked.isDir());

        // Once the record can be written again, it follows the next toggle.
        ASSERT_TRUE(storedfile::removeTree(record));
        controller->toggleDock();
        EXPECT_TRUE(shows(false, true));
        // Visible and docked are both stored, although the record never held them before: the
        // whole remembered placement is written, not just the flag that changed.
        EXPECT_TRUE(meta(1).isVisible && meta(1).isDocked);
        // The remembered placement goes with the controller and the record with its file, so the
        // next row starts with a free path and a hidden note.
        controller.reset();
        ASSERT_TRUE(QFile::remove(record));
    }
}

TEST_F(NotesControllerTest, ANoteIsWrittenOnlyWhenTheUserChangedIt)
{
    // What the editor does not keep of a file stays in it while the note is unchanged.
    const QByteArray stored = "<html><head><link rel=\"stylesheet\" href=\"look.css\"><style>@import \"more.css\";"
                              "</style></head><body><table background=\"paper.png\"><tr><td>Milk</td></tr></table>"
                              "<p style=\"background-image: url(dots.png)\">Eggs</p></body></html>";
    // Written as raw bytes, since storeText() would pass the text through the editor and lose the
    // very parts this test is about.
    ASSERT_TRUE(storedfile::write(state->notes().documentUrl(key(1)), stored));
    storeMeta(1, true, false);
    build();
    state->catalog().refresh();
    ASSERT_NE(panel(1), nullptr);
    EXPECT_TRUE(panel(1)->document()->toPlainText().contains(QStringLiteral("Eggs")));
    runPending();
    controller->saveAll();
    EXPECT_EQ(*storedfile::read(state->notes().documentUrl(key(1))), stored);

    type(*panel(1), QStringLiteral(" Bread"));
    controller->saveAll();
    // Reading the text back also finishes the write, so the file removed next cannot be brought
    // back by a save still under way.
    EXPECT_TRUE(storedText(1).contains(QStringLiteral("Eggs Bread")));
    // Written once: a pending save after the end finds nothing new.
    ASSERT_TRUE(QFile::remove(state->notes().documentUrl(key(1))));
    runPending();
    EXPECT_FALSE(QFileInfo::exists(state->notes().documentUrl(key(1))));
}

TEST_F(NotesControllerTest, ALongNoteShowsAtOnceAndItsTextJoinsTheNoteWhenRead)
{
    QString html;
    for (int line = 0; line < 12'000; ++line)
        html += QStringLiteral("<p>Line %1 of the note</p>").arg(line);
    // 12,000 lines give 288,000 characters of fixed text and 48,890 digits, 336,890 in all.
    ASSERT_GT(html.size(), NotesController::readAtOnceLimit);
    ASSERT_TRUE(storedfile::write(state->notes().documentUrl(key(1)), html.toUtf8()));
    storeMeta(1, true, false);
    build();
    state->catalog().refresh();
    NotePanel *note = panel(1);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    // Read-only until the text arrives, so nothing can be typed into a document that the loaded
    // text will fill.
    EXPECT_TRUE(note->isReadOnly());
    EXPECT_TRUE(note->document()->toPlainText().isEmpty());
    // Nothing was read to be written at the end.
    controller->saveAll();
    EXPECT_EQ(*storedfile::read(state->notes().documentUrl(key(1))), html.toUtf8());

    // The loaded text is handed over between events, so the wait is needed here; the panel turns
    // writable once it is in place.
    ASSERT_TRUE(vorlune::test::waitUntil([&] { return !note->isReadOnly(); }, 60'000));
    EXPECT_TRUE(note->document()->toPlainText().endsWith(QStringLiteral("Line 11999 of the note")));
    // Too long to be laid out as rich text, and saved all the same when edited.
    EXPECT_TRUE(note->showsPlainLines());
    type(*note, QStringLiteral("!"));
    controller->saveAll();
    EXPECT_TRUE(storedText(1).endsWith(QStringLiteral("Line 11999 of the note!")));
}

TEST_F(NotesControllerTest, ALongNoteFoundDamagedOnceReadIsKeptAsideToldOnceAndTheNoteTakesTyping)
{
    // Long enough to be read off the main thread; a stray byte that is no UTF-8 at its end.
    const QByteArray stored = QByteArray("<p>Line of the note</p>").repeated(20'000) + "\xff";
    // 20,000 times 23 bytes plus the stray one make 460,001. The byte 0xff never occurs in UTF-8.
    ASSERT_GT(stored.size(), NotesController::readAtOnceLimit);
    QStringList told;
    state->notes().onProblem = [&](const QString &title, const QString &detail) { told << title + u'|' + detail; };
    ASSERT_TRUE(storedfile::write(state->notes().documentUrl(key(1)), stored));
    storeMeta(1, true, false);
    build();
    state->catalog().refresh();
    NotePanel *note = panel(1);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isReadOnly());
    // Shown before the reading is done, so the damage is not known yet and nobody has been told.
    EXPECT_TRUE(told.isEmpty());

    ASSERT_TRUE(vorlune::test::waitUntil([&] { return !note->isReadOnly(); }, 60'000));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("not UTF-8"))) << told[0].toStdString();
    const QStringList kept =
        QDir(state->notes().contentUrl(key(1))).entryList({QStringLiteral("index.html.corrupt-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(*storedfile::read(state->notes().contentUrl(key(1)) + u'/' + kept[0]), stored);
    // Nothing of the damaged text is shown, not even the readable part before the stray byte; the
    // full bytes are in the copy set aside.
    EXPECT_TRUE(note->document()->toPlainText().isEmpty());
    type(*note, QStringLiteral("fresh"));
    controller->saveAll();
    EXPECT_EQ(QTextDocumentFragment::fromHtml(storedText(1)).toPlainText(), QStringLiteral("fresh"));
}

// In the first three cases the source itself is shown as plain text, as with a quote or a comment
// that never closes. In the last, tables nested 200 deep are dropped and only their text remains.
TEST_F(NotesControllerTest, ANoteShownOtherwiseThanStoredIsKeptAsideToldOnceAndSavedAsShown)
{
    const struct Case {
        QByteArray stored;
        const char *shown;
        const char *reason;
    } cases[] = {
        {"<p class=\"a>Milk</p>", "<p class=\"a>Milk</p>", "markup reads more than one way"},
        {"<<<<a>>>>", "<<<<a>>>>", "markup reads more than one way"},
        {"<p>Plan</p><!-- later: <b>more</b>", "<p>Plan</p><!-- later: <b>more</b>", "markup reads more than one way"},
        {QByteArray("<table><tr><td>").repeated(200) + "Milk" + QByteArray("</td></tr></table>").repeated(200),
         "Milk", "tables nested more than 4 deep"},
    };
    QStringList told;
    state->notes().onProblem = [&](const QString &title, const QString &detail) { told << title + u'|' + detail; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        told.clear();
        controller.reset();
        // Clears the copies set aside by the row before, so that exactly one is found below.
        QDir(state->notes().contentUrl(key(1))).removeRecursively();
        ASSERT_TRUE(storedfile::write(state->notes().documentUrl(key(1)), c.stored));
        storeMeta(1, true, false);
        build();
        state->catalog().refresh();
        ASSERT_NE(panel(1), nullptr);
        // Trimmed, because the dropped tables may leave blank lines around the text.
        EXPECT_EQ(panel(1)->document()->toPlainText().trimmed(), QString::fromUtf8(c.shown));

        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("Your note could not be read|"))) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(c.reason)) << told[0].toStdString();
        const QStringList kept =
            QDir(state->notes().contentUrl(key(1))).entryList({QStringLiteral("index.html.corrupt-*")}, QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(*storedfile::read(state->notes().contentUrl(key(1)) + u'/' + kept[0]), c.stored);
        EXPECT_TRUE(told[0].contains(kept[0])) << told[0].toStdString();
        // What shows is what is stored now: the next start reads it as it is.
        EXPECT_EQ(storedText(1).trimmed(), QString::fromUtf8(c.shown));
        // No pending save was run and saveAll() was not called, so the shown text was stored as
        // part of loading. A new controller then finds a note that reads one way only: the message
        // count stays at 1.
        controller.reset();
        build();
        state->catalog().refresh();
        EXPECT_EQ(told.size(), 1);
        EXPECT_EQ(panel(1)->document()->toPlainText().trimmed(), QString::fromUtf8(c.shown));
    }
}
