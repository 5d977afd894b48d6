/*
 * Checks how BoardModel turns the desktop catalog, the display scope, the query and the appearance
 * settings into a list of tiles, a selection and a column count. A board is opened by prepare
 * followed by reset, and later setters rebuild the list from there. Renames, dimming and committed
 * drags go the other way, from the model into the catalog or its store. Tests read the catalog
 * right after such a change, but call settle before relying on the model having caught up.
 * Desktops on the second display have ids from 101, which keeps the two displays apart in the
 * expected lists.
 */
#include "Vorlune/board/BoardTestSupport.h"

#include "Vorlune/board/BoardModel.h"
#include "core/catalog/NameStore.h"

using namespace vorlune;
using namespace vorlune::app;
using namespace vorlune::app::test;

namespace {

const QString displayA = FakeWindowServer::displayA;
const QString displayB = FakeWindowServer::displayB;

class BoardModelTest : public BoardTest {
protected:
    // The scope hook is set before the board opens, so a scope change wrongly reported by the
    // opening would be counted too.
    BoardModel &makeModel()
    {
        model = newModel();
        model->onScopeChanged = [this] { ++scopeChanges; };
        return *model;
    }

    // Can be called again on the same model, which is how the tests reopen a board. A fixed board
    // offers no scope picker.
    void open(const QString &display, std::optional<BoardScreen> screen = std::nullopt, bool fixed = false)
    {
        model->prepare(DisplayId{display}, screen, fixed);
        model->reset();
    }

    // Keeps the order of the tiles, so comparisons check ranking and arrangement as well as
    // content.
    QStringList resultKeys() const
    {
        QStringList keys;
        for (const Desktop &desktop : model->results())
            keys << desktop.key;
        return keys;
    }

    QStringList keys(std::initializer_list<quint64> ids) const
    {
        QStringList list;
        for (quint64 id : ids)
            list << key(id);
        return list;
    }

    std::unique_ptr<BoardModel> model;
    int scopeChanges = 0;
};

} // namespace

TEST_F(BoardModelTest, OpeningScopesToTheBoardsDisplayAndSelectsItsCurrentDesktop)
{
    buildTwoDisplays(3, 3);
    // The current desktop is moved off the first one, so selecting it cannot be mistaken for the
    // default choice of the first tile.
    fakes.server->setCurrentSpace(displayA, 2);
    state->catalog().refresh();
    makeModel();
    open(displayB);
    model->setScopeTag(QStringLiteral("all"));
    EXPECT_EQ(scopeChanges, 1);
    EXPECT_EQ(model->results().size(), 6);

    open(displayA, BoardScreen{displayA, 1512});
    EXPECT_EQ(model->scopeTag(), displayA);
    EXPECT_EQ(scopeChanges, 1); // opening is not the user's choice
    EXPECT_EQ(resultKeys(), keys({1, 2, 3}));
    EXPECT_EQ(model->selectedKey(), key(2));
    // The column count is capped by the number of tiles: this width has room for six, but the
    // display has three desktops.
    EXPECT_EQ(model->gridColumns(), 3);
    EXPECT_TRUE(model->multipleDisplays());

    // Each opening ends what the last one left under way, except the drags'
    // hover state, which its owners clear.
    model->setQuery(QStringLiteral("x"));
    model->beginRename(key(1));
    model->setExpandedKey(key(1));
    model->setDropMode(true);
    model->setEditingKey(key(1));
    model->setSettingsOpen(true);
    model->setErrorText(QStringLiteral("old"));
    model->setHighlightKey(key(3));
    model->isReordering = true;

    // With the current desktop out of scope, the first tile is selected.
    open(displayB);
    EXPECT_EQ(model->query(), QString());
    EXPECT_EQ(model->renamingKey(), std::nullopt);
    EXPECT_EQ(model->expandedKey(), std::nullopt);
    EXPECT_FALSE(model->dropMode());
    EXPECT_EQ(model->editingKey(), std::nullopt);
    EXPECT_FALSE(model->settingsOpen());
    EXPECT_EQ(model->errorText(), std::nullopt);
    EXPECT_FALSE(model->isReordering);
    EXPECT_EQ(model->highlightKey(), key(3));
    EXPECT_EQ(resultKeys(), keys({101, 102, 103}));
    EXPECT_EQ(model->selectedKey(), key(101));
}

TEST_F(BoardModelTest, TypingFiltersRanksAndSelectsTheBestMatch)
{
    buildMain(4);
    rename(2, QStringLiteral("Mail"));
    rename(3, QStringLiteral("Code"));
    // This name also begins with "Mail", so the query has two plausible matches and the exact one
    // must come first.
    state->catalog().rename(key(4), QStringLiteral("Mailbox archive"));
    makeModel();
    open(QStringLiteral("Main"));
    EXPECT_EQ(model->selectedKey(), key(1));

    model->setQuery(QStringLiteral("mail"));
    ASSERT_FALSE(model->results().isEmpty());
    EXPECT_EQ(model->results().first().key, key(2));
    EXPECT_FALSE(resultKeys().contains(key(3)));
    EXPECT_EQ(model->selectedKey(), key(2));

    // The same text again keeps a selection the user moved.
    model->setSelectedKey(model->results().last().key);
    // Setting an unchanged query must not select the best match again, or the user's move would be
    // lost.
    model->setQuery(QStringLiteral("mail"));
    EXPECT_EQ(model->selectedKey(), model->results().last().key);

    model->setQuery(QStringLiteral("zzzz"));
    EXPECT_TRUE(model->results().isEmpty());
    EXPECT_EQ(model->selectedKey(), std::nullopt);
    // An empty list still counts as one column, never zero.
    EXPECT_EQ(model->gridColumns(), 1);
}

TEST_F(BoardModelTest, CandidatesCarryNameAliasesAndFullScreenOwnerOnce)
{
    // The desktop is put together by hand, as candidateNames needs no catalog or board.
    Desktop desktop;
    desktop.key = QStringLiteral("k");
    desktop.space.kind = SpaceKind::fullscreen;
    desktop.space.fullscreenOwner = RunningApp{1, QStringLiteral("org.example.Mail"), QStringLiteral("Mail")};
    desktop.record = DesktopRecord{};
    desktop.record->name = QStringLiteral("Post");
    desktop.record->aliases = {QStringLiteral("Inbox"), QStringLiteral("Letters")};
    // The order is name, aliases, then the owner of the full-screen space.
    EXPECT_EQ(candidateNames(desktop).phrases,
              (QStringList{QStringLiteral("Post"), QStringLiteral("Inbox"), QStringLiteral("Letters"), QStringLiteral("Mail")}));
    // The alias now equals the owner's name, and "Mail" is listed once.
    desktop.record->aliases = {QStringLiteral("Mail")};
    EXPECT_EQ(candidateNames(desktop).phrases, (QStringList{QStringLiteral("Post"), QStringLiteral("Mail")}));
}

TEST_F(BoardModelTest, TabStepsThroughEachDisplayThenAll)
{
    buildTwoDisplays(2, 2);
    makeModel();
    open(displayA);
    EXPECT_TRUE(model->showsScopePicker());
    // The board opens on the first display, so the first step leads to the second, then to "all",
    // and the third wraps round to the start.
    const QStringList expected{displayB, QStringLiteral("all"), displayA};
    for (const QString &tag : expected) {
        model->nextScope();
        EXPECT_EQ(model->scopeTag(), tag);
    }
    EXPECT_EQ(scopeChanges, 3);
    model->setScopeTag(displayA); // unchanged: nothing runs
    EXPECT_EQ(scopeChanges, 3);

    // A tag that belongs to no display gives an empty list instead of falling back to another
    // scope, and stepping on from it changes nothing.
    model->setScopeTag(QStringLiteral("gone-display"));
    EXPECT_TRUE(model->results().isEmpty());
    EXPECT_EQ(model->selectedKey(), std::nullopt);
    model->nextScope();
    EXPECT_EQ(model->scopeTag(), QStringLiteral("gone-display"));

    open(displayA, std::nullopt, true);
    EXPECT_FALSE(model->showsScopePicker());
}

TEST_F(BoardModelTest, ALinkedPairShowsOneTileTakenFromTheBoardsOwnDisplay)
{
    buildTwoDisplays(3, 3);
    const QString linkKey = linkMailDesktops();
    settle();
    makeModel();
    // The board opens on the second display so that its copy of the linked desktop has to be
    // preferred over the first display's.
    open(displayB);
    model->setScopeTag(QStringLiteral("all"));
    EXPECT_FALSE(model->showsScopePicker()); // an active link hides it
    EXPECT_FALSE(model->showsTileDisplayName());
    const QStringList tiles = resultKeys();
    EXPECT_EQ(tiles.count(linkKey), 1);
    const auto tile = std::find_if(model->results().begin(), model->results().end(),
                                   [&](const Desktop &d) { return d.key == linkKey; });
    EXPECT_TRUE(tile->display.matches(displayB));
}

TEST_F(BoardModelTest, CollapsingKeepsThePlaceOfTheFirstAppearance)
{
    const auto desktop = [](const QString &key, const QString &display) {
        Desktop d;
        d.key = key;
        d.spaceKey = key + display;
        d.display = DisplayId{display};
        return d;
    };
    // The linked key sits at index 1 and again at index 3. Whichever copy is chosen, the tile
    // stays at index 1, between "x" and "y".
    const QList<Desktop> pool{desktop("x", "A"), desktop("link:1", "A"), desktop("y", "B"), desktop("link:1", "B")};
    // The preferred display is matched without regard to case, so "b" picks the copy on "B". With
    // no preference, or one that no copy matches, the first copy is used.
    const struct {
        std::optional<DisplayId> preferring;
        QString chosen;
    } cases[] = {{std::nullopt, "A"}, {DisplayId{"b"}, "B"}, {DisplayId{"a"}, "A"}, {DisplayId{"C"}, "A"}};
    for (const auto &c : cases) {
        const QList<Desktop> collapsed = BoardModel::collapseLinked(pool, c.preferring);
        ASSERT_EQ(collapsed.size(), 3);
        EXPECT_EQ(collapsed[1].key, QStringLiteral("link:1"));
        EXPECT_EQ(collapsed[1].display.uuid, c.chosen);
    }
}

TEST_F(BoardModelTest, GridColumnsFollowTheScreenTheTileWidthAndTheResults)
{
    buildTwoDisplays(3, 3);
    makeModel();
    // Six desktops are in scope, which caps the wide screens at six columns. A width of 0 also
    // gives six, so an unknown width does not squeeze the grid into one column.
    const struct {
        double width;
        int columns;
    } cases[] = {{1512, 6}, {1280, 5}, {800, 3}, {2560, 6}, {0, 6}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        open(displayA, BoardScreen{displayA, c.width});
        model->setScopeTag(QStringLiteral("all"));
        EXPECT_EQ(model->gridColumns(), c.columns);
    }
    // A display's own tile width wins, and a preference change is seen on the next turn.
    open(displayA, BoardScreen{displayA, 1512});
    model->setScopeTag(QStringLiteral("all"));
    BoardAppearance wide;
    // Three tiles of 400 take 1200, while a fourth would need 1600 and exceed the screen's 1512.
    wide.tileWidth = 400;
    settings->setBoardAppearance(displayA, wide);
    settle();
    EXPECT_EQ(model->gridColumns(), 3);
}

TEST_F(BoardModelTest, SizesPastAnySenseAreLaidOutWithinTheScreen)
{
    buildTwoDisplays(3, 3);
    makeModel();
    open(displayA, BoardScreen{displayA, 1512});
    model->setScopeTag(QStringLiteral("all"));
    BoardAppearance outsized;
    // Values near the limit of a double would overflow in sums of widths, so the layout has to
    // bound them before it computes with them.
    outsized.tileWidth = 1e308;
    outsized.nameSize = 1e308;
    outsized.appIconSize = -1e308;
    settings->setBoardAppearance(displayA, outsized);
    settle();
    // Stored as written, drawn within the screen: one column as wide as the screen allows.
    EXPECT_EQ(settings->boardAppearance(displayA).tileWidth, 1e308);
    // The upper bound is the screen width less 96, here 1416, and it holds for the name size as
    // well. Negative sizes are raised to 1.
    EXPECT_EQ(model->appearance().tileWidth, 1512 - 96);
    EXPECT_EQ(model->appearance().nameSize, 1512 - 96);
    EXPECT_EQ(model->appearance().appIconSize, 1);
    EXPECT_EQ(model->gridColumns(), 1);

    outsized.tileWidth = -1e308;
    settings->setBoardAppearance(displayA, outsized);
    settle();
    EXPECT_EQ(model->appearance().tileWidth, 1);
    // Tiles of width 1 would fit many times over, so the six results set the limit.
    EXPECT_EQ(model->gridColumns(), 6);
}

TEST_F(BoardModelTest, AnOpenMenuHoldsBackRebuildsUntilItCloses)
{
    buildMain(3);
    rename(2, QStringLiteral("Mail"));
    makeModel();
    open(QStringLiteral("Main"));
    // While this flag is set, a new query is stored but the list is not rebuilt; recomputeDeferred
    // records that a rebuild is owed.
    model->menuTracking = true;
    model->setQuery(QStringLiteral("mail"));
    model->setQuery(QStringLiteral("mai"));
    EXPECT_EQ(model->results().size(), 3);
    EXPECT_EQ(model->selectedKey(), key(1)); // the first of the old list
    EXPECT_TRUE(model->recomputeDeferred);

    // The test does by hand what has to follow when the menu closes: clear both flags, then
    // rebuild once. That single rebuild uses the latest query, "mai".
    model->menuTracking = false;
    model->recomputeDeferred = false;
    model->recompute();
    EXPECT_EQ(model->results().first().key, key(2));
}

TEST_F(BoardModelTest, ArrowsMoveThroughTheGridWithoutWrapping)
{
    buildMain(10);
    makeModel();
    open(QStringLiteral("Main"), BoardScreen{QStringLiteral("Main"), 940}); // rows of four
    ASSERT_EQ(model->gridColumns(), 4);
    // The rows are 0 to 3, 4 to 7, and 8 and 9. Down from 5 reaches 9 directly; down from 7 would
    // reach 11, which does not exist, so it stops at the last tile. Moves past any other edge stay
    // where they are.
    const struct {
        int from, columns, rows, to;
    } cases[] = {{5, 0, 1, 9}, {7, 0, 1, 9}, {9, 0, 1, 9}, {2, 0, -1, 2}, {0, -1, 0, 0}, {9, 1, 0, 9}, {4, 0, -1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from);
        model->setSelectedKey(model->results()[c.from].key);
        model->moveSelection(c.columns, c.rows);
        EXPECT_EQ(model->selectedKey(), model->results()[c.to].key);
    }
    // Nothing selected: moves start from the first tile.
    model->setSelectedKey(std::nullopt);
    model->moveSelection(1, 0);
    EXPECT_EQ(model->selectedKey(), model->results()[1].key);
    // A key that is not in the list counts as no selection, so moving down from tile 0 lands on
    // tile 4.
    model->setSelectedKey(QStringLiteral("not listed"));
    model->moveSelection(0, 1);
    EXPECT_EQ(model->selectedKey(), model->results()[4].key);

    // The full-size view follows the selection.
    model->toggleFullSize();
    model->moveSelection(1, 0);
    EXPECT_EQ(model->expandedKey(), model->results()[5].key);

    // Digits count from 1, so 9 means index 8. Neither 0 nor 10 names a tile, even though ten are
    // shown.
    EXPECT_EQ(model->desktopAtDigit(9)->key, model->results()[8].key);
    EXPECT_EQ(model->desktopAtDigit(0), std::nullopt);
    EXPECT_EQ(model->desktopAtDigit(10), std::nullopt);
}

TEST_F(BoardModelTest, RenameCommitsTrimmedAndShowsTheRefusal)
{
    buildMain(3);
    rename(2, QStringLiteral("Mail"));
    makeModel();
    open(QStringLiteral("Main"));

    model->beginRename(key(1));
    EXPECT_EQ(model->renameText(), QString()); // never the generated "Desktop 1"
    // Spaces and the tab are trimmed, so the stored name is "Work".
    model->setRenameText(QStringLiteral("  Work\t"));
    model->commitRename();
    EXPECT_EQ(state->catalog().desktopForKey(key(1))->record->name, QStringLiteral("Work"));
    EXPECT_EQ(model->renamingKey(), std::nullopt);

    // The catalog has the new name at once, but the model must catch up before the next rename can
    // start from it.
    settle();
    model->beginRename(key(1));
    EXPECT_EQ(model->renameText(), QStringLiteral("Work"));
    // Names are compared without regard to case, so "mail" collides with "Mail" on the same
    // display. The refusal ends the rename, keeps the typed text and quotes the existing spelling.
    model->setRenameText(QStringLiteral("mail"));
    model->commitRename();
    EXPECT_EQ(model->renamingKey(), std::nullopt);
    EXPECT_EQ(model->renameText(), QStringLiteral("mail"));
    EXPECT_EQ(model->errorText(), NameError::duplicateOnDisplay(QStringLiteral("Mail")).description());
    EXPECT_EQ(state->catalog().desktopForKey(key(1))->record->name, QStringLiteral("Work"));

    // Blank text forgets the name and clears the message.
    model->beginRename(key(1));
    model->setRenameText(QStringLiteral("   "));
    model->commitRename();
    // The whole record is gone, not just its name, so the desktop falls back to its generated
    // name.
    EXPECT_FALSE(state->catalog().desktopForKey(key(1))->record.has_value());
    EXPECT_EQ(model->errorText(), std::nullopt);
}

TEST_F(BoardModelTest, DimmingAppliesOnlyToNamedDesktops)
{
    buildMain(3);
    rename(2, QStringLiteral("Mail"));
    makeModel();
    open(QStringLiteral("Main"));
    model->setSelectedKey(key(1));
    model->toggleDim();
    // Toggling must not create a record for a desktop without a name just to store the dimming.
    EXPECT_FALSE(state->catalog().desktopForKey(key(1))->record.has_value());
    model->setSelectedKey(key(2));
    model->toggleDim();
    EXPECT_TRUE(state->catalog().desktopForKey(key(2))->isDimmed());
    // The model has to see the first toggle before the second, which reverses it.
    settle();
    model->toggleDim();
    EXPECT_FALSE(state->catalog().desktopForKey(key(2))->isDimmed());
}

TEST_F(BoardModelTest, ADragReordersLiveAndTheDropSavesOnlyARealChange)
{
    buildMain(4);
    makeModel();
    open(QStringLiteral("Main"));
    QList<QList<DisplayId>> committed;
    QObject::connect(model.get(), &BoardModel::orderCommitted,
                     [&](const QList<DisplayId> &list) { committed << list; });

    // Whoever runs the drag sets this flag before moving tiles; commitOrder clears it.
    model->isReordering = true;
    // The dragged tile takes the target's index and the others close up: from 1, 2, 3, 4, tile 1
    // goes to index 2, giving 2, 3, 1, 4. Then 4 dropped on 3 takes index 1, giving 2, 4, 3, 1.
    model->move(key(1), key(3));
    EXPECT_EQ(resultKeys(), keys({2, 3, 1, 4}));
    model->move(key(4), key(3));
    EXPECT_EQ(resultKeys(), keys({2, 4, 3, 1}));
    model->recompute(); // a catalog change during the drag keeps the drag's order
    EXPECT_EQ(resultKeys(), keys({2, 4, 3, 1}));
    model->commitOrder();
    EXPECT_FALSE(model->isReordering);
    EXPECT_EQ(state->store().orderForDisplay(QStringLiteral("Main")), keys({2, 4, 3, 1}));
    ASSERT_EQ(committed.size(), 1);
    EXPECT_EQ(committed[0], QList<DisplayId>{DisplayId::main()});
    // The log line gives the order before and after the drag, with each key cut to its last eight
    // characters.
    EXPECT_TRUE(logLines.contains(QStringLiteral("Vorlune Board: saving order for display Main: %1 -> %2")
                                      .arg(key(1).right(8) + "," + key(2).right(8) + "," + key(3).right(8) + ","
                                               + key(4).right(8),
                                           key(2).right(8) + "," + key(4).right(8) + "," + key(3).right(8) + ","
                                               + key(1).right(8))));

    // A drop in place saves nothing.
    settle();
    EXPECT_EQ(resultKeys(), keys({2, 4, 3, 1}));
    model->isReordering = true;
    // The order equals the saved one, so the signal is not sent again.
    model->commitOrder();
    EXPECT_EQ(committed.size(), 1);

    // With a query typed, nothing moves and the drop only ends the drag.
    model->setQuery(QStringLiteral("Desktop"));
    const QStringList filtered = resultKeys();
    model->isReordering = true;
    model->move(filtered[0], filtered[1]);
    EXPECT_EQ(resultKeys(), filtered);
    model->commitOrder();
    EXPECT_EQ(committed.size(), 1);
    EXPECT_FALSE(model->isReordering);
}

TEST_F(BoardModelTest, ADropOnAnotherDisplayIsRefusedAndLinkedDisplaysFollowACommit)
{
    buildTwoDisplays(3, 3);
    const QString linkKey = linkMailDesktops();
    settle();
    makeModel();
    open(displayA);
    QList<QList<DisplayId>> committed;
    QObject::connect(model.get(), &BoardModel::orderCommitted,
                     [&](const QList<DisplayId> &list) { committed << list; });

    // Before the link existed the Board showed every display; a tile of the
    // other display cannot take a drop.
    model->isReordering = true;
    const Desktop other = *state->catalog().desktopForKey(key(103));
    // The board is scoped to one display, so a foreign tile has to be added to the list by hand to
    // serve as a drop target.
    QList<Desktop> mixed = model->results();
    mixed.append(other);
    model->setResults(mixed);
    model->move(key(1), key(103));
    EXPECT_EQ(model->errorText(), QStringLiteral("A desktop stays on its display"));
    // A permitted move clears the message left by the refused one and puts the linked tile first.
    model->move(linkKey, key(1));
    EXPECT_EQ(model->errorText(), std::nullopt);
    model->recompute();
    model->commitOrder();

    ASSERT_EQ(committed.size(), 1);
    // The board's own display comes first, followed by the linked display that took over the
    // order.
    EXPECT_EQ(committed[0], (QList<DisplayId>{DisplayId{displayA}, DisplayId{displayB}}));
    // The linked tile leads on both displays although the drag took place on one, and the log
    // mentions a single follower.
    EXPECT_EQ(state->catalog().desktopsOnDisplay(displayB).first().key, linkKey);
    EXPECT_EQ(state->catalog().desktopsOnDisplay(displayA).first().key, linkKey);
    EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                            [](const QString &line) { return line.contains(QStringLiteral(" follows ")); }),
              1);

    // Dropping the linked tile where it now is saves nothing on either display.
    settle();
    // The followed display's order is already up to date too, so this drop sends no second signal.
    model->isReordering = true;
    model->commitOrder();
    EXPECT_EQ(committed.size(), 1);
}

TEST_F(BoardModelTest, TheLinkHintAndCountsReadTheCatalog)
{
    buildTwoDisplays(3, 2);
    makeModel();
    open(displayB);
    EXPECT_TRUE(model->showsLinkHint());
    EXPECT_FALSE(model->showsLinkModeToggle());
    // The count belongs to the board's display, which has two desktops, and not to the other one
    // with three.
    EXPECT_EQ(model->desktopCountOnBoardDisplay(), 2);
    model->setQuery(QStringLiteral("x"));
    EXPECT_FALSE(model->showsLinkHint());
    linkMailDesktops();
    // The query is emptied again so that the link alone is what keeps the hint hidden. The mode
    // toggle takes its place.
    model->setQuery(QString());
    EXPECT_FALSE(model->showsLinkHint());
    EXPECT_TRUE(model->showsLinkModeToggle());
}
