/*
 * Runs the work behind the Board's desktop commands against a fake window server: adding a
 * desktop, deleting one, and deleting several empty ones. Toasts, alerts and the call that
 * activates the application are written into one list, so a test checks both the wording and the
 * order of what the user is told. Deletion is also followed into the stores, where a removed
 * desktop must lose its name, note, automations and shortcut together, and a kept one must lose
 * none. The `deleting` flag is often set by the test before the work starts, to show that the work
 * clears it.
 */
#include "Vorlune/board/BoardTestSupport.h"

#include "Vorlune/board/BoardDesktopOperations.h"
#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/state/StoredShortcuts.h"
#include "core/automations/AutomationStore.h"
#include "core/catalog/NameStore.h"
#include "core/switching/DesktopRemoveError.h"
#include "core/switching/VirtualOverview.h"
#include "core/tracking/NotesStore.h"

using namespace vorlune;
using namespace vorlune::app;
using namespace vorlune::app::test;

namespace {

class BoardDesktopOperationsTest : public BoardTest {
protected:
    // The callbacks must be set before a job runs, as they are the one record of what was
    // reported. A toast is noted with its seconds in brackets, so a test can tell a short one of
    // 2.2 from a long one of 6.
    void makeOperations()
    {
        operations = std::make_unique<BoardDesktopOperations>(operationServices(), instantOverviews());
        operations->showToast = [this](const QString &text, double seconds) {
            notices << QStringLiteral("toast %1 (%2)").arg(text).arg(seconds);
        };
        operations->showAlert = [this](const QString &message, const QString &text, QScreen *) {
            notices << QStringLiteral("alert %1: %2").arg(message, text);
        };
        operations->activateApplication = [this] { notices << QStringLiteral("activate"); };
    }

    // The "before" picture that an add is compared with: a desktop whose key is not in this set
    // counts as new.
    QSet<QString> presentKeys() const
    {
        QSet<QString> keys;
        for (const Desktop &desktop : state->catalog().allDesktops())
            keys.insert(desktop.key);
        return keys;
    }

    // A name, a note, an automation and a shortcut for the desktop.
    void furnish(quint64 id, const QString &name)
    {
        rename(id, name);
        // In a helper, a failed ASSERT leaves the helper and not the test, so the test goes on
        // with a desktop that is only partly furnished.
        ASSERT_TRUE(state->notes().saveContent(QStringLiteral("<p>todo</p>"), key(id)));
        Automation automation;
        automation.id = QStringLiteral("A-") + QString::number(id);
        automation.spaceKey = key(id);
        automation.name = QStringLiteral("Open editor");
        ASSERT_TRUE(state->automations().upsert(automation));
        StoredShortcuts::store(*settings, desktopShortcutName(key(id)), KeyCombination{0xFFC2, 4});
    }

    // Demands that the four kinds of data agree, so a half-finished clean-up fails here. All four
    // present gives true and all four gone gives false; a lost name with the note still there is a
    // failure whichever answer the caller expects.
    bool furnished(quint64 id)
    {
        const bool named = state->store().recordForKey(key(id)).has_value();
        const bool noted = state->notes().hasNote(key(id));
        const bool automated = !state->automations().automationsForSpaceKey(key(id)).isEmpty();
        const bool shortcut = settings->contains(StoredShortcuts::storageKey(desktopShortcutName(key(id))));
        EXPECT_TRUE(named == noted && noted == automated && automated == shortcut);
        return named && noted && automated && shortcut;
    }

    // In the server's own order, in which a new desktop comes last. Reading the fake directly
    // shows what really happened, whatever the catalog has taken in.
    QList<quint64> spaceIds(int display = 0) const
    {
        QList<quint64> ids;
        for (const fake::FakeSpace &space : fakes.server->displays[display].spaces)
            ids << space.id;
        return ids;
    }

    std::unique_ptr<BoardDesktopOperations> operations;
    QStringList notices;
};

} // namespace

TEST_F(BoardDesktopOperationsTest, ANewDesktopIsNamedAndSwitchedTo)
{
    buildMain(3);
    rename(2, QStringLiteral("Mail"));
    makeOperations();
    // `stored` is the name the new desktop should end up with, or nothing when it stays unnamed.
    // "mail" is refused because desktop 2 is already called "Mail" and case does not tell names
    // apart.
    const struct {
        QString name;
        std::optional<QString> stored;
    } cases[] = {{QStringLiteral("Work"), QStringLiteral("Work")},
                 {QString(), std::nullopt},
                 {QStringLiteral("mail"), std::nullopt}}; // refused: the desktop stays unnamed
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Taken anew in each pass, since the desktops of earlier passes remain.
        const QList<quint64> before = spaceIds();
        operations->addDesktop(DisplayId::main(), nullptr, presentKeys(), c.name);
        ASSERT_EQ(spaceIds().size(), before.size() + 1);
        const quint64 added = spaceIds().last();
        // The desktop exists as soon as addDesktop() returns, but the switch to it comes later.
        ASSERT_TRUE(waitFor([&] { return fakes.server->displays[0].current == added; }));
        const std::optional<Desktop> desktop = state->catalog().desktopForKey(key(added));
        ASSERT_TRUE(desktop);
        EXPECT_EQ(desktop->record ? std::optional<QString>(desktop->record->name) : std::nullopt, c.stored);
    }
    // Neither an add that worked nor a refused name is reported to the user.
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(BoardDesktopOperationsTest, AnAddThatFailsOrAddsNothingSaysSo)
{
    buildMain(3);
    makeOperations();
    // First failure: the overview cannot be operated, which ends in an alert with the reason.
    fakes.server->controlFails = true;
    operations->addDesktop(DisplayId::main(), nullptr, presentKeys(), QStringLiteral("Work"));
    fakes.server->controlFails = false;
    // Second failure: the step after the add is called directly with every present key in the
    // "before" set. No desktop is new, so it reports that none was added and switches nowhere.
    operations->finishNewDesktop({}, DisplayId::main(), nullptr, presentKeys(), QStringLiteral("Work"));
    EXPECT_EQ(notices, (QStringList{QStringLiteral("alert Could not add a desktop: ") + boardtext::addButtonMissing(),
                                    QStringLiteral("toast The window manager did not add a desktop. (2.2)")}));
    EXPECT_EQ(spaceIds().size(), 3);
    EXPECT_TRUE(engine->landed.isEmpty());
}

TEST_F(BoardDesktopOperationsTest, AnAddWhileAnotherDesktopJobRunsIsRefusedWithTheReason)
{
    buildMain(3);
    makeOperations();
    // A pointer to member lets one loop raise each of the three job flags in turn, paired with the
    // reason expected for it.
    const struct {
        bool BoardDesktopOperations::*job;
        QString reason;
    } cases[] = {{&BoardDesktopOperations::adding, boardtext::stillAdding()},
                 {&BoardDesktopOperations::deleting, boardtext::stillDeleting()},
                 {&BoardDesktopOperations::reordering, boardtext::stillReordering()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        // Cleared in each pass, so the comparison below proves that there was exactly one alert
        // and that it gave this job's reason.
        notices.clear();
        (*operations).*c.job = true;
        operations->addDesktop(DisplayId::main(), nullptr, presentKeys(), QStringLiteral("Work"));
        EXPECT_EQ(notices, QStringList{QStringLiteral("alert Could not add a desktop: ") + c.reason});
        EXPECT_EQ(spaceIds().size(), 3);
        (*operations).*c.job = false;
    }
    // With the three flags down again there is no reason left to refuse.
    EXPECT_FALSE(operations->busyReason());
}

TEST_F(BoardDesktopOperationsTest, TheNewDesktopIsAUserDesktopOfTheTargetDisplay)
{
    buildTwoDisplays(3, 3);
    // The right display has three spaces, one of them now full-screen, so two user desktops count.
    // The catalog sees the change only after the refresh.
    fakes.server->displays[1].spaces[0].kind = SpaceKind::fullscreen;
    state->catalog().refresh();
    const DisplayId right{FakeWindowServer::displayB};
    EXPECT_EQ(BoardDesktopOperations::userDesktopCount(state->catalog(), right), 2);
    // Unseen before: a desktop of the other display and a full-screen one of the target.
    QSet<QString> before = presentKeys();
    // Taking a key out of the set makes its desktop look new. Neither of these two may be chosen:
    // 1 is on the left display and 101 is full-screen.
    before.remove(key(1));
    before.remove(key(101));
    EXPECT_FALSE(BoardDesktopOperations::findAdded(state->catalog(), right, before));
    // 103 is an ordinary desktop of the right display, so it is found although 1 and 101 still
    // look new.
    before.remove(key(103));
    const auto added = BoardDesktopOperations::findAdded(state->catalog(), right, before);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->spaceKey, key(103));
}

TEST_F(BoardDesktopOperationsTest, ADeletedDesktopLosesItsNameNoteAutomationsAndShortcut)
{
    buildMain(4);
    furnish(3, QStringLiteral("Scratch"));
    // A second furnished desktop shows that the clean-up stops at the deleted one.
    furnish(2, QStringLiteral("Keep"));
    makeOperations();
    QStringList reported;
    QObject::connect(operations.get(), &BoardDesktopOperations::desktopDeleted, [&](const QString &deleted) {
        reported << deleted;
        EXPECT_TRUE(state->notes().hasNote(deleted)); // told before the note goes
    });
    // Set here because performDeletion() is called directly; it must be down again at the end.
    operations->deleting = true;
    const Desktop desktop = *state->catalog().desktopForKey(key(3));
    operations->performDeletion(BoardDesktopOperations::Deletion::of(desktop, state->catalog(), nullptr));

    EXPECT_EQ(spaceIds(), (QList<quint64>{1, 2, 4}));
    EXPECT_EQ(reported, QStringList{key(3)});
    EXPECT_FALSE(furnished(3));
    EXPECT_TRUE(furnished(2));
    EXPECT_FALSE(operations->deleting);
    // A deletion done at once tells only its result: no step the user cannot see.
    EXPECT_EQ(notices, QStringList{QStringLiteral("toast “Scratch” was deleted. (2.2)")});
    // The number in the log is the count before the removal: four, although three are left.
    EXPECT_TRUE(logLines.contains(QStringLiteral("Vorlune delete: “Scratch” (%1) removed; display had 4 user desktops")
                                      .arg(key(3).left(8))));
}

TEST_F(BoardDesktopOperationsTest, ARefusedOrStoppedDeletionKeepsEverything)
{
    buildMain(2);
    furnish(1, QStringLiteral("Only"));
    makeOperations();

    // The overview cannot act: the removal stops with its reason.
    fakes.server->controlFails = true;
    // Raised again for each attempt, so that the checks prove a failed deletion releases it too.
    operations->deleting = true;
    operations->performDeletion(
        BoardDesktopOperations::Deletion::of(*state->catalog().desktopForKey(key(1)), state->catalog(), nullptr));
    EXPECT_TRUE(furnished(1));
    EXPECT_FALSE(operations->deleting);
    // A removal that stops is told by a toast that stays for 6 seconds instead of 2.2, and the log
    // ends with the same outcome.
    ASSERT_TRUE(notices.last().startsWith(QStringLiteral("toast ")));
    EXPECT_TRUE(notices.last().endsWith(QStringLiteral(" (6)")));
    EXPECT_TRUE(logLines.last().startsWith(QStringLiteral("Vorlune delete: “Only” not removed: ")));

    // The last ordinary desktop of a display is refused before anything opens.
    fakes.server->controlFails = false;
    // Leaves desktop 1 as the only one on its display; the refresh lets the catalog know before
    // the deletion is tried.
    fakes.server->displays[0].spaces.removeLast();
    state->catalog().refresh();
    notices.clear();
    operations->deleting = true;
    operations->performDeletion(
        BoardDesktopOperations::Deletion::of(*state->catalog().desktopForKey(key(1)), state->catalog(), nullptr));
    // The order counts: the application is activated first and the alert follows.
    EXPECT_EQ(notices, (QStringList{QStringLiteral("activate"),
                                    QStringLiteral("alert Could not delete the desktop: ")
                                        + DesktopRemoveError(DesktopRemoveError::Kind::lastOnDisplay).description()}));
    EXPECT_TRUE(furnished(1));
    EXPECT_FALSE(operations->deleting);
}

TEST_F(BoardDesktopOperationsTest, DeletingALinkedDesktopEndsTheLinkAndItsPartnerStays)
{
    buildTwoDisplays(3, 3);
    const QString linkKey = linkMailDesktops();
    makeOperations();
    // Linked desktops share one key, so the lookup gives both. Index 1 is the partner on the right
    // display and index 0, used below, the one on the left.
    const Desktop partner = state->catalog().desktopsWithKey(linkKey).value(1);
    EXPECT_EQ(operations->linkedPartnerNote(partner),
              QStringLiteral("The desktop linked to it on the other display goes back to its own name, “%1”. ")
                  .arg(state->catalog().spaceNameOf(partner)));

    const Desktop desktop = state->catalog().desktopsWithKey(linkKey).value(0);
    // Guards the order assumed by the indexes: deleting the right-hand desktop instead would make
    // the following checks meaningless.
    ASSERT_TRUE(desktop.display.matches(FakeWindowServer::displayA));
    const auto deletion = BoardDesktopOperations::Deletion::of(desktop, state->catalog(), nullptr);
    // Both keys have to be forgotten, as data may be stored under the desktop's own key or under
    // the key of the link.
    EXPECT_EQ(deletion.keysToForget, (QStringList{key(2), linkKey}));
    operations->performDeletion(deletion);

    EXPECT_EQ(spaceIds(0), (QList<quint64>{1, 3}));
    EXPECT_FALSE(state->catalog().hasStoredLinks());
    EXPECT_TRUE(state->catalog().desktopsWithKey(linkKey).isEmpty());
    // The partner can be found under its own key again, so the link was dissolved and the desktop
    // itself was left alone.
    EXPECT_TRUE(state->catalog().desktopForKey(key(102)).has_value());
    EXPECT_EQ(notices.last(), QStringLiteral("toast “Mail” was deleted. (2.2)"));
}

TEST_F(BoardDesktopOperationsTest, EmptyDesktopsAreDeletedDisplayByDisplayAndCounted)
{
    buildMain(5);
    furnish(4, QStringLiteral("Empty one"));
    makeOperations();
    QList<Desktop> empty{*state->catalog().desktopForKey(key(4)), *state->catalog().desktopForKey(key(5))};
    // Both desktops are on the one display, so they fall into a single group.
    const auto groups = BoardDesktopOperations::EmptyGroup::byDisplay(empty);
    ASSERT_EQ(groups.size(), 1);
    operations->deleting = true;
    operations->performEmptyDeletion(groups, nullptr);
    EXPECT_EQ(spaceIds(), (QList<quint64>{1, 2, 3}));
    EXPECT_FALSE(furnished(4));
    EXPECT_EQ(notices.last(), QStringLiteral("toast 2 empty desktops were deleted. (2.2)"));
    // Removed out of requested, the same pair of numbers for a full and a partial run.
    EXPECT_EQ(logLines.last(), QStringLiteral("Vorlune delete empty: 2 of 2 removed"));
    EXPECT_FALSE(operations->deleting);

    // A run that stops reports what it did in an alert.
    fakes.server->controlFails = true;
    // Cleared so that the checks below see the messages of the failing run alone.
    notices.clear();
    operations->performEmptyDeletion(BoardDesktopOperations::EmptyGroup::byDisplay({*state->catalog().desktopForKey(key(3))}),
                                     nullptr);
    // Two entries are needed, because the next check reads the last but one.
    ASSERT_EQ(notices.size() >= 2, true);
    EXPECT_EQ(notices[notices.size() - 2], QStringLiteral("activate"));
    EXPECT_TRUE(notices.last().startsWith(QStringLiteral("alert No desktop was deleted: ")));

    // One takes the singular; zero takes the plural.
    EXPECT_EQ(boardtext::emptyDeleted(1), QStringLiteral("1 empty desktop was deleted."));
    EXPECT_EQ(boardtext::emptyDeleted(0), QStringLiteral("0 empty desktops were deleted."));
    EXPECT_EQ(boardtext::someDeleted(1, 3), QStringLiteral("1 of 3 desktops deleted"));
}

// The user agreed to delete a desktop with the windows it held then: one that holds
// another when its turn comes is kept, and the user is told which.
TEST_F(BoardDesktopOperationsTest, ADesktopThatGainedAWindowSinceTheUserAgreedIsKept)
{
    buildMain(5);
    furnish(3, QStringLiteral("Scratch"));
    const quint32 agreed = fakes.server->addWindow(fake::FakeWindow::on({3}, 7, QStringLiteral("Editor")));
    makeOperations();
    const Desktop scratch = *state->catalog().desktopForKey(key(3));
    auto deletion = BoardDesktopOperations::Deletion::of(scratch, state->catalog(), nullptr);
    // Filled in by the test, as no prompt is shown here. Deletion compares this list with the
    // windows present when the desktop's turn comes; a window missing from it keeps the desktop.
    deletion.windowsWhenAsked = operations->windowsOn(scratch.space.id).value_or(QList<quint32>{});
    EXPECT_EQ(deletion.windowsWhenAsked, QList<quint32>{agreed});

    // Another window came while the prompt asked.
    fakes.server->addWindow(fake::FakeWindow::on({3}, 8, QStringLiteral("Terminal")));
    operations->deleting = true;
    operations->performDeletion(deletion);
    // One window more than agreed is enough: the desktop stays, and so does the "Editor" window's
    // claim to it and all its stored data.
    EXPECT_EQ(spaceIds(), (QList<quint64>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(furnished(3));
    EXPECT_FALSE(operations->deleting);
    EXPECT_EQ(notices, QStringList{QStringLiteral("toast “Scratch” was kept: it has a window now. (6)")});

    // Of the empty desktops, the one that holds a window now stays; the others go.
    notices.clear();
    // Read before the new window arrives, so desktop 4 is in the list as an empty one.
    const QList<Desktop> empty{*state->catalog().desktopForKey(key(2)), *state->catalog().desktopForKey(key(4)),
                               *state->catalog().desktopForKey(key(5))};
    fakes.server->addWindow(fake::FakeWindow::on({4}, 9, QStringLiteral("Late")));
    operations->deleting = true;
    operations->performEmptyDeletion(BoardDesktopOperations::EmptyGroup::byDisplay(empty), nullptr);
    // Of 2, 4 and 5, desktop 4 has gained a window and stays. Desktop 3 was not in the list, and 1
    // holds its place.
    EXPECT_EQ(spaceIds(), (QList<quint64>{1, 3, 4}));
    // One toast carries both results, and it stays for 6 seconds because a desktop was kept.
    EXPECT_EQ(notices, QStringList{QStringLiteral(
                           "toast 2 empty desktops were deleted. “Desktop 4” was kept: it has a window now. (6)")});
    EXPECT_EQ(logLines.last(), QStringLiteral("Vorlune delete empty: 2 of 3 removed; kept with windows: Desktop 4"));
    EXPECT_FALSE(operations->deleting);

    // Commas between the names, "and" before the last, and a plural verb; a single kept desktop
    // reads "was kept: it has a window now".
    EXPECT_EQ(boardtext::keptWithWindows({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}),
              QStringLiteral("“A”, “B” and “C” were kept: they have windows now."));
}
