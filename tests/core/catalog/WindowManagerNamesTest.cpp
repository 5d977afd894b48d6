/*
 * Checks how WindowManagerNames keeps the window manager's list of desktop names in step with the
 * catalog, and how it gives the window manager's own names back. MemoryNames plays the root
 * window's property and records what is written. The fixture joins it to an opened catalog and
 * runs the event loop, so that queued work is done before the checks. Changes made straight to the
 * property have to be announced with propertyChanged(). The names kept for an abruptly ended run
 * live in MemoryNames, so they outlast the run.
 */
#include "CatalogTestSupport.h"

#include "core/catalog/WindowManagerNames.h"
#include "core/spaces/DesktopNamesProperty.h"

#include <QCoreApplication>

using namespace vorlune;
using namespace vorlune::testing;

namespace {

// The window manager's own names as a run keeps them; none: no entry for the desktop.
using KeptNames = QHash<QString, std::optional<QString>>;

// The root window's names as the window manager keeps them; writes land at once.
class MemoryNames : public DesktopNamesProperty {
public:
    // Gives one entry for each uuid, in order, and ignores names beyond them. A uuid past the end
    // of the names gets an empty text with the flag false, which tells a missing entry from a name
    // that is empty.
    std::optional<QList<NamedDesktop>> read() override
    {
        ++reads;
        QList<NamedDesktop> result;
        for (qsizetype i = 0; i < uuids.size(); ++i)
            result.append({uuids[i], names.value(i), i < names.size()});
        return result;
    }
    // Replaces the whole list, which may be shorter than the list of uuids. It does not announce
    // the change; tests call propertyChanged() themselves.
    bool write(const QStringList &written) override
    {
        names = written;
        ++writes;
        history.append(written);
        return true;
    }
    QList<QStringList> history; // every list written, in turn
    KeptNames keptOwnNames() override { return kept; }
    int reads = 0;
    // The parameter hides the member of the same name, so the list of desktop names is not touched
    // here.
    void keepOwnNames(const KeptNames &names) override { kept = names; }

    // Belongs to the property and not to a run; tests fill it to play a run that left its names
    // behind.
    KeptNames kept;
    QStringList uuids{"S1", "S2", "S3"};
    QStringList names{"one", "two", "three"};
    int writes = 0;
};

class WindowManagerNamesTest : public CatalogTest {
protected:
    // Starts a run and returns once its first write, if one is due, has been made. The preference
    // is set before enabling, so that write already follows it. The reference holds until names is
    // reset or assigned. Assigning destroys an earlier run only after the new one is built, so
    // tests that start several reset it first.
    WindowManagerNames &start(bool namedOnly = true)
    {
        DesktopCatalog &c = open();
        names = std::make_unique<WindowManagerNames>(c, property);
        names->setNamedOnly(namedOnly);
        names->setEnabled(true);
        settle();
        return *names;
    }
    // Runs the work queued so far, without waiting for timers that are still to come.
    static void settle() { QCoreApplication::processEvents(); }
    // Another program writes the names.
    void writeFromOutside(QStringList written)
    {
        // Sets the list directly instead of through write(), so the counter and the history hold
        // Vorlune's writes alone.
        property.names = std::move(written);
        names->propertyChanged();
        settle();
    }

    // Declared before names and therefore destroyed after it: a run works on this object for as
    // long as it lives.
    MemoryNames property;
    std::unique_ptr<WindowManagerNames> names;
};

} // namespace

TEST_F(WindowManagerNamesTest, NamedDesktopsShowTheirNamesAndTheOthersKeepTheWindowManagers)
{
    store->setRecord(named("Mail"), "S2");
    start();
    EXPECT_EQ(property.names, (QStringList{"one", "Mail", "three"}));
}

TEST_F(WindowManagerNamesTest, AnUnnamedDesktopGivenAColourIconOrShortcutKeepsTheWindowManagersName)
{
    store->setRecord(named("Mail"), "S2");
    start();
    catalog->setColor(QStringLiteral("#FF8800"), "S3");
    catalog->setIcon(QStringLiteral("paintbrush"), "S3");
    settle();
    // Makes sure that S3 does have a record; without one, the check below would show no more than
    // the test before.
    ASSERT_TRUE(catalog->desktopForKey("S3")->hasRecord());
    EXPECT_EQ(property.names, (QStringList{"one", "Mail", "three"}));
}

TEST_F(WindowManagerNamesTest, WithEveryDesktopNamedTheUnnamedShowTheirLabels)
{
    // S1 keeps the window manager's name, which is its label; S3 has none.
    property.names = {"one", "two", ""};
    store->setRecord(named("Mail"), "S2");
    start(false);
    EXPECT_EQ(property.names, (QStringList{"one", "Mail", "Desktop 3"}));
    EXPECT_EQ(catalog->desktopForKey("S1")->displayName(), "one");
    EXPECT_EQ(catalog->desktopForKey("S3")->displayName(), "Desktop 3");
}

TEST_F(WindowManagerNamesTest, AnUnnamedDesktopIsCalledByTheWindowManagersOwnNameOnlyWithNamedOnlyOff)
{
    // S1 has a name of the window manager's, S2 an empty one, S3 only the name
    // Vorlune wrote for it before it was forgotten.
    struct Case { bool namedOnly; QStringList labels; QStringList written; };
    // With named-only on, S2 and S3 have nothing to show and no named desktop follows them, so the
    // written list ends after "one". The labels still count by place.
    const Case cases[] = {
        {false, {"one", "Desktop 2", "Desktop 3"}, {"one", "Desktop 2", "Desktop 3"}},
        {true, {"Desktop 1", "Desktop 2", "Desktop 3"}, {"one"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.namedOnly ? "named only" : "every desktop named");
        // The old run goes first, so that it does not react to the property being set up for the
        // next case.
        names.reset();
        property.names = {"one", "", ""};
        storeNames({{"Temp", "S3"}});
        start(c.namedOnly);
        // The name has to have reached the property, or there would be nothing left over to
        // mistake for the window manager's.
        ASSERT_EQ(property.names.value(2), "Temp");
        catalog->forgetKey("S3");
        settle();
        QStringList labels;
        for (const QString key : {"S1", "S2", "S3"})
            labels.append(catalog->desktopForKey(key)->displayName());
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(property.names, c.written);
        // The preference takes effect at once.
        names->setNamedOnly(!c.namedOnly);
        EXPECT_EQ(catalog->desktopForKey("S1")->displayName(), c.namedOnly ? "one" : "Desktop 1");
    }
}

TEST_F(WindowManagerNamesTest, WhileOffUnnamedDesktopsFollowTheWindowManagersNamesWithoutAWrite)
{
    // Built by hand because start() would enable it. A run that is off still reads the names for
    // the labels but must not write.
    WindowManagerNames n(open(), property);
    n.setNamedOnly(false);
    settle();
    EXPECT_EQ(catalog->desktopForKey("S2")->displayName(), "two");
    // The window manager renames a desktop, then moves the names with a reorder.
    property.names = {"one", "zwei", "three"};
    n.propertyChanged();
    settle();
    EXPECT_EQ(catalog->desktopForKey("S2")->displayName(), "zwei");
    // S2 moves to the third place and its name with it, so the label has to follow the uuid and
    // not the place.
    property.uuids = {"S3", "S1", "S2"};
    property.names = {"three", "one", "zwei"};
    n.propertyChanged();
    settle();
    EXPECT_EQ(catalog->desktopForKey("S2")->displayName(), "zwei");
    EXPECT_EQ(property.writes, 0);
}

TEST_F(WindowManagerNamesTest, RenameForgetAndTurningOffFollowAtOnce)
{
    WindowManagerNames &n = start();
    // No desktop is named yet, so the list already reads as it should and the write is left out.
    EXPECT_EQ(property.writes, 0);
    ASSERT_TRUE(catalog->rename("S3", "Code"));
    settle();
    EXPECT_EQ(property.names, (QStringList{"one", "two", "Code"}));
    // "three" was kept when the run started, so forgetting "Code" brings it back.
    catalog->forgetKey("S3");
    settle();
    EXPECT_EQ(property.names, (QStringList{"one", "two", "three"}));
    ASSERT_TRUE(catalog->rename("S1", "Web"));
    settle();
    // Puts the names back within the call, with no settle() needed; S1 returns from "Web" to
    // "one".
    n.setEnabled(false);
    EXPECT_EQ(property.names, (QStringList{"one", "two", "three"}));
}

TEST_F(WindowManagerNamesTest, ReorderedDesktopsKeepTheirOwnNamesWhenRestored)
{
    store->setRecord(named("Mail"), "S2");
    WindowManagerNames &n = start();
    // A reorder moves identities and names together: S3 first.
    property.uuids = {"S3", "S1", "S2"};
    property.names = {"three", "one", "Mail"};
    n.propertyChanged();
    settle();
    EXPECT_EQ(property.names, (QStringList{"three", "one", "Mail"}));
    // The own names are kept by uuid: "two" goes to the third place, where S2 now stands.
    n.restore();
    EXPECT_EQ(property.names, (QStringList{"three", "one", "two"}));
}

TEST_F(WindowManagerNamesTest, AnotherProgramsNameOfAnUnnamedDesktopStandsAndIsPutBack)
{
    store->setRecord(named("Mail"), "S2");
    WindowManagerNames &n = start();
    // Taken after the start, which has already written "Mail".
    const int writes = property.writes;
    writeFromOutside({"eins", "Mail", "three"});
    EXPECT_EQ(property.writes, writes);
    // "eins" has replaced "one" as S1's own name, because Vorlune had not named that desktop. S2
    // gets "two", the name from before "Mail".
    n.setEnabled(false);
    EXPECT_EQ(property.names, (QStringList{"eins", "two", "three"}));
}

TEST_F(WindowManagerNamesTest, VorluneWritesItsNamesBackAFewTimesThenYields)
{
    store->setRecord(named("Mail"), "S2");
    WindowManagerNames &n = start();
    QStringList logged;
    n.log = [&](const QString &line) { logged << line; };
    // Each pass has another program overwrite S2, and up to the limit Vorlune answers by writing
    // "Mail" again.
    for (int i = 0; i < WindowManagerNames::maximumRewrites; ++i) {
        writeFromOutside({"one", "Post", "three"});
        EXPECT_EQ(property.names, (QStringList{"one", "Mail", "three"})) << i;
    }
    // One time more than the limit: now "Post" stands, and giving way is logged once and not for
    // every rewrite.
    writeFromOutside({"one", "Post", "three"});
    EXPECT_EQ(property.names, (QStringList{"one", "Post", "three"}));
    EXPECT_TRUE(n.isYielding());
    EXPECT_EQ(logged.size(), 1);
    // Vorlune's own names changing ends the yield.
    ASSERT_TRUE(catalog->rename("S2", "Letters"));
    settle();
    EXPECT_EQ(property.names, (QStringList{"one", "Letters", "three"}));
    EXPECT_FALSE(n.isYielding());
    // What the other program wrote is what goes back.
    n.restore();
    EXPECT_EQ(property.names, (QStringList{"one", "Post", "three"}));
}

TEST_F(WindowManagerNamesTest, ANewDesktopKeepsTheNameTheWindowManagerGaveIt)
{
    store->setRecord(named("Mail"), "S2");
    WindowManagerNames &n = start();
    // The uuid and the name arrive together, as when a window manager names its new desktop
    // itself. The name becomes S4's own, so restore() leaves it in place.
    property.uuids.append("S4");
    property.names.append("desktop 4");
    n.propertyChanged();
    settle();
    EXPECT_EQ(property.names, (QStringList{"one", "Mail", "three", "desktop 4"}));
    n.restore();
    EXPECT_EQ(property.names, (QStringList{"one", "two", "three", "desktop 4"}));
}

TEST_F(WindowManagerNamesTest, NamesLeftBehindByARunThatEndedAbruptlyAreTheOnesPutBack)
{
    store->setRecord(named("Mail"), "S2");
    property.names = {"one", "Mail", "three"}; // the last run never put them back
    // This entry is what tells the run that "Mail" in the list is not the window manager's name
    // for S2.
    property.kept = {{"S2", "two"}};
    WindowManagerNames &n = start();
    EXPECT_EQ(property.names, (QStringList{"one", "Mail", "three"}));
    // S2's name comes from the earlier run, while S1 and S3, which had no entry, are filled in
    // from the list. The next abrupt end would then find all three.
    EXPECT_EQ(property.kept, (KeptNames{{"S1", "one"}, {"S2", "two"}, {"S3", "three"}}));
    n.restore();
    EXPECT_EQ(property.names, (QStringList{"one", "two", "three"}));
    // Cleared once the names are back, so that a later start does not take them for leftovers.
    EXPECT_TRUE(property.kept.isEmpty());
}

TEST_F(WindowManagerNamesTest, StartingOffPutsBackWhatAnAbruptlyEndedRunLeft)
{
    store->setRecord(named("Mail"), "S2");
    property.names = {"one", "Mail", "drei"};
    property.kept = {{"S2", "two"}, {"S3", "three"}};
    WindowManagerNames n(open(), property);
    // Works without the names being turned on. S2 still shows the name Vorlune has for it, so the
    // kept "two" goes back.
    n.putBackLeftNames();
    // "drei" was written by someone else since: it stays.
    EXPECT_EQ(property.names, (QStringList{"one", "two", "drei"}));
    EXPECT_TRUE(property.kept.isEmpty());
}

TEST_F(WindowManagerNamesTest, AnAbruptlyEndedRunsNamesGoEvenWhereTheWindowManagerKeepsNone)
{
    property.names.clear();
    storeNames({{"Mail", "S2"}});
    start();
    ASSERT_EQ(property.names, (QStringList{"Desktop 1", "Mail"}));
    names.reset(); // the run ends without putting the names back
    ASSERT_EQ(property.names, (QStringList{"Desktop 1", "Mail"}));

    WindowManagerNames next(*catalog, property);
    next.putBackLeftNames();
    // The label written for S1 goes along with "Mail", since neither place had an entry before.
    EXPECT_TRUE(property.names.isEmpty());
    EXPECT_TRUE(property.kept.isEmpty());
}

TEST_F(WindowManagerNamesTest, DesktopsTheWindowManagerHadNoEntryForGetNoneBackHoweverTheRunEnds)
{
    // The names before Vorlune, and while it names S2 "Mail": never a blank.
    struct Names {
        const char *what;
        QStringList before;
        QStringList running;
    };
    // In the first list the third place gets " 3 ", carrying on the numbering with its spaces. In
    // the second there is no numbering, so S1 gets its label to fill the place before "Mail", and
    // S3, with nothing after it, gets no entry.
    const Names lists[] = {
        {"numbered, no entry for the last (icewm after a count request)", {" 1 ", " 2 "}, {" 1 ", "Mail", " 3 "}},
        {"no names at all (xfwm4)", {}, {"Desktop 1", "Mail"}},
    };
    // What happens to a run once it has written the names, and what puts them back.
    using Ending = std::function<void(WindowManagerNames &, const QStringList &running)>;
    // The abrupt endings destroy the run that the first argument refers to, so they leave it
    // unnamed and must not use it. They then build another run on the same catalog and property,
    // which finds the kept names.
    const std::pair<const char *, Ending> endings[] = {
        {"quitting", [](WindowManagerNames &n, const QStringList &) { n.restore(); }},
        {"ended abruptly, then started and quit",
         [&](WindowManagerNames &, const QStringList &running) {
             names.reset();
             WindowManagerNames next(*catalog, property);
             next.setNamedOnly(true);
             next.setEnabled(true);
             settle();
             // The second run has to arrive at the same list, although it starts from one that
             // already holds Vorlune's names.
             EXPECT_EQ(property.names, running);
             next.restore();
         }},
        {"ended abruptly, then started with names off",
         [&](WindowManagerNames &, const QStringList &) {
             names.reset();
             WindowManagerNames next(*catalog, property);
             next.putBackLeftNames();
         }},
    };
    for (const Names &list : lists) {
        for (const auto &[how, end] : endings) {
            SCOPED_TRACE(std::string(list.what) + ", " + how);
            // The run goes before the catalog it was built on, and both before the property is set
            // up again, so each ending starts from the same state.
            names.reset();
            catalog.reset();
            property.names = list.before;
            property.kept.clear();
            storeNames({{"Mail", "S2"}});
            WindowManagerNames &n = start();
            ASSERT_EQ(property.names, list.running);
            end(n, list.running);
            EXPECT_EQ(property.names, list.before);
            EXPECT_TRUE(property.kept.isEmpty());
        }
    }
}

TEST_F(WindowManagerNamesTest, NamesVorluneLeftOnMovedDesktopsAreNeverTakenForTheWindowManagers)
{
    // The fixture's names "one", "two" and "three" are the window manager's own for these
    // desktops, and the ones that count when restoring.
    storeNames({{"Alpha", "S1"}, {"Bravo", "S2"}, {"Temp", "S3"}});
    WindowManagerNames &n = start();
    ASSERT_EQ(property.names, (QStringList{"Alpha", "Bravo", "Temp"}));
    // The window manager takes out S2 and keeps its names list as it was.
    property.uuids = {"S1", "S3"};
    // The list still has three entries for two desktops, and S3 now stands where it says "Bravo".
    // The run writes "Temp" there and drops the third entry.
    n.propertyChanged();
    settle();
    EXPECT_EQ(property.names, (QStringList{"Alpha", "Temp"}));
    // A desktop put in at the end finds "Bravo" left there: it has no name of its own.
    property.uuids = {"S1", "S3", "S4"};
    property.names = {"Alpha", "Temp", "Bravo"};
    n.propertyChanged();
    settle();
    // "Bravo" is known as a name Vorlune gave, so S4 counts as having none, and as the last
    // desktop it needs no entry.
    EXPECT_EQ(property.names, (QStringList{"Alpha", "Temp"}));
    // S1 and S3 get their own names by uuid; "two" went with S2.
    n.restore();
    EXPECT_EQ(property.names, (QStringList{"one", "three"}));
}

TEST_F(WindowManagerNamesTest, DesktopsWithoutANameOfTheirOwnGetNoneBack)
{
    // As on a window manager that keeps no names: the property is missing.
    property.names.clear();
    storeNames({{"Mail", "S2"}});
    WindowManagerNames &n = start();
    // Never an empty name, which pagers show as a blank: the first desktop, which the
    // window manager does not name, is called by its label.
    EXPECT_EQ(property.names, (QStringList{"Desktop 1", "Mail"}));
    // A key without a value records that the desktop had no entry; a missing key would say that
    // nothing is known about it.
    EXPECT_EQ(property.kept, (KeptNames{{"S1", std::nullopt}, {"S2", std::nullopt}, {"S3", std::nullopt}}));
    n.restore();
    EXPECT_TRUE(property.names.isEmpty());

    // A desktop that had a name gets exactly that; the one after it none.
    property.names = {"one", "two"};
    ASSERT_TRUE(catalog->rename("S3", "Code"));
    // Enabling again takes the own names afresh from the list, so "one" and "two" replace the
    // earlier record that there were none.
    n.setEnabled(true);
    settle();
    EXPECT_EQ(property.names, (QStringList{"one", "Mail", "Code"}));
    n.setEnabled(false);
    EXPECT_EQ(property.names, (QStringList{"one", "two"}));
}

TEST_F(WindowManagerNamesTest, ASwitchReadsNoNamesWhileARenameOrAnOutsideWriteStillDoes)
{
    store->setRecord(named("Mail"), "S2");
    // With named-only off the labels depend on the window manager's names too, so this is the
    // setting where a needless read could slip in.
    start(false);
    const int reads = property.reads;
    const int writes = property.writes;
    // Changes the current desktop and nothing else, and ends on the first one, which is checked
    // below to show that the switches arrived.
    for (const quint64 current : {2, 3, 1}) {
        provider.current.displays[0] = displayWith("D1", {userSpace(1), userSpace(2), userSpace(3)}, current);
        catalog->refresh();
        settle();
    }
    ASSERT_EQ(catalog->currentDesktopOnDisplay("D1")->spaceKey, "S1");
    EXPECT_EQ(property.reads, reads);
    EXPECT_EQ(property.writes, writes);

    ASSERT_TRUE(catalog->rename("S3", "Code"));
    settle();
    EXPECT_EQ(property.names, (QStringList{"one", "Mail", "Code"}));
    writeFromOutside({"uno", "Mail", "Code"});
    // At least two more reads than before: the rename and the outside write each need one.
    EXPECT_GT(property.reads, reads + 1);
    EXPECT_EQ(catalog->desktopForKey("S1")->displayName(), "uno");
}

TEST_F(WindowManagerNamesTest, TheWindowManagersNumberingFollowsThePlacesAndFillsInDesktopsItDidNotName)
{
    // Each case: how the desktops change while Vorlune names S2 "Mail" and S4 "Code",
    // what it writes then, and what quitting puts back.
    struct Case {
        const char *what;
        QStringList uuids;
        QStringList names; // as the window manager keeps them after the change
        QStringList written;
        QStringList restored;
    };
    // The catalog sees these five desktops in each case; only the property's uuids and names
    // change.
    provider.current.displays[0] =
        displayWith("D1", {userSpace(1), userSpace(2), userSpace(3), userSpace(4), userSpace(5)});
    const QStringList numbered{"desktop 1", "Mail", "desktop 3", "Code", "desktop 5"};
    // In the third case the places read "desktop 1", "Mail", "desktop 3", "Code" for S1, S3, S4
    // and S5. S3 becomes "desktop 2", S4 takes "Code" to the third place and S5 becomes "desktop
    // 4": numbers go by place, names given by Vorlune by uuid. Restoring numbers every place, with
    // no gap for the desktop that went.
    const Case cases[] = {
        {"a desktop added at the end that the window manager does not name",
         {"S1", "S2", "S3", "S4", "S5", "S6"}, numbered,
         {"desktop 1", "Mail", "desktop 3", "Code", "desktop 5", "desktop 6"},
         {"desktop 1", "desktop 2", "desktop 3", "desktop 4", "desktop 5", "desktop 6"}},
        {"a desktop added with an empty name", {"S1", "S2", "S3", "S4", "S5", "S6"}, numbered + QStringList{""},
         {"desktop 1", "Mail", "desktop 3", "Code", "desktop 5", "desktop 6"},
         {"desktop 1", "desktop 2", "desktop 3", "desktop 4", "desktop 5", "desktop 6"}},
        {"the second desktop taken out, the names left by place", {"S1", "S3", "S4", "S5"}, numbered,
         {"desktop 1", "desktop 2", "Code", "desktop 4"},
         {"desktop 1", "desktop 2", "desktop 3", "desktop 4"}},
        {"the first desktop moved to the end", {"S2", "S3", "S4", "S5", "S1"},
         {"Mail", "desktop 2", "Code", "desktop 4", "desktop 5"},
         {"Mail", "desktop 2", "Code", "desktop 4", "desktop 5"},
         {"desktop 1", "desktop 2", "desktop 3", "desktop 4", "desktop 5"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Ends the last case's run before the property is filled with the next starting state.
        names.reset();
        property.uuids = {"S1", "S2", "S3", "S4", "S5"};
        property.names = {"desktop 1", "desktop 2", "desktop 3", "desktop 4", "desktop 5"};
        storeNames({{"Mail", "S2"}, {"Code", "S4"}});
        WindowManagerNames &n = start();
        ASSERT_EQ(property.names, numbered);
        property.uuids = c.uuids;
        property.names = c.names;
        n.propertyChanged();
        settle();
        EXPECT_EQ(property.names, c.written);
        n.restore();
        EXPECT_EQ(property.names, c.restored);
    }
}

TEST_F(WindowManagerNamesTest, ANameLeftFromADesktopThatWentIsNotANewDesktopsOwn)
{
    // Here "Temp" is the window manager's own name for S3, not one from Vorlune, and S4 must still
    // not inherit it.
    property.names = {"one", "two", "Temp"};
    WindowManagerNames &n = start();
    // The window manager takes out S3 and keeps its name; a desktop made later finds it.
    property.uuids = {"S1", "S2"};
    n.propertyChanged();
    settle();
    property.uuids = {"S1", "S2", "S4"};
    n.propertyChanged();
    settle();
    EXPECT_EQ(property.names, (QStringList{"one", "two"}));
    n.restore();
    EXPECT_EQ(property.names, (QStringList{"one", "two"}));
}

TEST_F(WindowManagerNamesTest, EveryWriteFollowsEachDesktopAndNeverHoldsABlankAndQuittingGivesBackTheWindowManagers)
{
    // The names as the window manager keeps them, by place, before Vorlune starts;
    // what Vorlune names; a change; the names then, and once Vorlune has quit.
    // Vorlune's deletes and moves tell the names their new order before anything
    // reads the desktops again, and the new count once it is published.
    using Change = std::function<void(WindowManagerNames &, MemoryNames &)>;
    // Builds a change that deletes the desktop at index. The order lists the old places that
    // remain: deleting(1) with four desktops gives 0, 2, 3. It is passed on while the property
    // still has the old uuids, and the count follows after the removal.
    const auto deleting = [](int index) -> Change {
        return [index](WindowManagerNames &n, MemoryNames &property) {
            QList<int> order;
            for (int i = 0; i < property.uuids.size(); ++i) {
                if (i != index)
                    order.append(i);
            }
            n.desktopsReordered(order);
            property.uuids.removeAt(index); // the window manager lowers the count
            n.desktopCountChanged();
        };
    };
    // Each number in order is the old place of the desktop that now stands there: {2, 0, 1, 3}
    // brings the third desktop to the front. The uuids move first and the names stay by place, so
    // the run has to carry them over.
    const auto moving = [](QList<int> order) -> Change {
        return [order](WindowManagerNames &n, MemoryNames &property) {
            QStringList uuids;
            for (const int from : order)
                uuids.append(property.uuids[from]);
            property.uuids = uuids;
            n.desktopsReordered(order);
        };
    };
    // No order is given here; the run learns of S5 from the property alone.
    const Change anotherProgramAddsOne = [](WindowManagerNames &n, MemoryNames &property) {
        property.uuids.append("S5");
        n.propertyChanged();
    };
    // Puts the names back but leaves the run alive, so it is still told of the deletes that
    // follow.
    const Change labelsOff = [](WindowManagerNames &n, MemoryNames &) { n.setEnabled(false); };
    const QStringList none;
    const QStringList openbox{"desktop 1", "desktop 2", "desktop 3", "desktop 4"};
    struct Case {
        const char *what;
        QStringList names; // before Vorlune, for S1 to S4
        QList<std::pair<QString, QString>> named;
        bool labels;
        Change change;
        QStringList running;
        QStringList restored;
    };
    // An entry can be left out only at the end of the list. In the case with the unnamed desktop
    // moved to the front, it needs "Desktop 1" before "A", even after quitting, while as the last
    // one it had no entry. With the labels off or never on, the names still move with their
    // desktops.
    const Case cases[] = {
        {"no names at all (xfwm4), a delete in the middle", none, {}, true, deleting(1), none, none},
        {"no names at all, a move", none, {}, true, moving({2, 0, 1, 3}), none, none},
        {"no names at all, one named, a delete before it", none, {{"Mail", "S3"}}, true, deleting(0),
         {"Desktop 1", "Mail"}, none},
        {"blanks another program left", {"", "", "", ""}, {}, true, moving({1, 0, 2, 3}), none, none},
        {"numbering known, a delete in the middle", openbox, {{"Code", "S3"}}, true, deleting(1),
         {"desktop 1", "Code", "desktop 3"}, {"desktop 1", "desktop 2", "desktop 3"}},
        {"numbering known, a move", openbox, {{"Mail", "S1"}}, true, moving({1, 2, 3, 0}),
         {"desktop 1", "desktop 2", "desktop 3", "Mail"}, openbox},
        {"typed names and no numbering, a delete in the middle", {"A", "B", "C"}, {}, true, deleting(1),
         {"A", "C"}, {"A", "C"}},
        {"typed names, an unnamed desktop moved before them", {"A", "B", "C"}, {}, true, moving({3, 0, 1, 2}),
         {"Desktop 1", "A", "B", "C"}, {"Desktop 1", "A", "B", "C"}},
        {"typed names, a desktop another program adds", {"A", "B", "C", "D"}, {{"Mail", "S2"}}, true,
         anotherProgramAddsOne, {"A", "Mail", "C", "D"}, {"A", "B", "C", "D"}},
        {"labels off, then a delete", {"A", "B", "C", "D"}, {{"Mail", "S2"}}, true,
         [&](WindowManagerNames &n, MemoryNames &property) {
             labelsOff(n, property);
             deleting(0)(n, property);
         },
         {"B", "C", "D"}, {"B", "C", "D"}},
        {"labels never on, a move", {"A", "B", "C", "D"}, {{"Mail", "S2"}}, false, moving({3, 0, 1, 2}),
         {"D", "A", "B", "C"}, {"D", "A", "B", "C"}},
    };
    int stores = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The run and then the catalog are taken down before the store is replaced.
        names.reset();
        catalog.reset();
        // A new file for each case, so that names stored for one are not loaded by the next.
        store = std::make_unique<NameStore>(
            dir.path() + QStringLiteral("/desktops-%1.json").arg(++stores),
            NameStore::Options{std::chrono::seconds(60), std::make_shared<fake::ManualClock>(testNow)});
        // The catalog knows five desktops from the start, while the property lists four until a
        // case adds S5.
        provider.current.displays[0] =
            displayWith("D1", {userSpace(1), userSpace(2), userSpace(3), userSpace(4), userSpace(5)});
        property.uuids = {"S1", "S2", "S3", "S4"};
        property.names = c.names;
        // Leaves the check at the end with this case's writes alone.
        property.history.clear();
        for (const auto &[name, key] : c.named)
            store->setRecord(named(name), key);
        DesktopCatalog &opened = open();
        names = std::make_unique<WindowManagerNames>(opened, property);
        names->setEnabled(c.labels);
        settle();
        c.change(*names, property);
        settle();
        EXPECT_EQ(property.names, c.running);
        names->restore();
        EXPECT_EQ(property.names, c.restored);
        // Covers the writes made by restore() as well. An empty QString equals a null one, so this
        // finds both kinds of blank.
        for (const QStringList &written : property.history)
            EXPECT_FALSE(written.contains(QString())) << written.join(", ").toStdString();
    }
}
