/*
 * Exercises the catalog's editing calls: renaming, aliases, icon, colour, dimming, forgetting a
 * key and giving an orphaned record to a present desktop. Each test seeds the store, opens a
 * catalog on it, edits through the catalog and then looks both at what the catalog publishes and
 * at what the store holds. The two can differ on purpose, since overlong names are shown cut but
 * stay stored in full. Refused edits come back as a NameError. One test lets a debounced save run
 * and reads the file back.
 */
#include "CatalogTestSupport.h"

#include "core/catalog/NameRules.h"
#include "support/WaitUntil.h"

#include <QFile>

using namespace vorlune;
using namespace vorlune::testing;

namespace {

// The argument is the name of the desktop that already answers to the text, which need not be the
// text that was refused.
NameError duplicateOf(const QString &name)
{
    return NameError::duplicateOnDisplay(name);
}

} // namespace

TEST_F(CatalogTest, RenameStoresTheTrimmedNameAndCallsOnRenamedOnce)
{
    DesktopCatalog &c = open();
    QStringList renamed;
    c.onRenamed = [&](const QString &key) { renamed << key; };
    ASSERT_TRUE(c.rename("S2", "  Mail  "));
    // Comparing the whole record also pins the fields a rename must leave empty, and the time,
    // which comes from the test clock.
    DesktopRecord expected{"Mail", {}, std::nullopt, std::nullopt, false, testNow, std::nullopt};
    expected.lastSeen = LastSeen{"D1", QString("Built-in"), 1, testNow, 3};   // filled by the rebuild
    EXPECT_EQ(store->recordForKey("S2"), expected);
    EXPECT_EQ(c.desktopForKey("S2")->displayName(), "Mail");
    EXPECT_EQ(renamed, QStringList{"S2"});
    // The new name is in the store at once, while the file is written later, after the debounce.
    EXPECT_TRUE(store->hasPendingSave());
}

// The cases share one catalog and run in order, so a rename that succeeds stays in force for the
// cases after it.
TEST_F(CatalogTest, RenameRefusesNamesAnotherDesktopOfTheDisplayAnswersTo)
{
    store->setRecord(named("Work", {"mail"}), "S1");
    store->setRecord(named("Work"), "S11");
    store->setRecord(named("Notes", {"WORK "}), "S3");
    DesktopCatalog &c = open();
    int renames = 0;
    c.onRenamed = [&](const QString &) { ++renames; };

    // An error of nullopt means the rename is expected to succeed.
    struct Case { QString key, name; std::optional<NameError> error; };
    const Case cases[] = {
        {"S2", "work", duplicateOf("Work")},
        {"S2", "Mail", duplicateOf("Work")},    // the other desktop's alias; its name is reported
        {"S2", "", NameError::empty()},
        {"S12", "Mail", std::nullopt},          // another display
        {"S11", "WORK", std::nullopt},          // itself, other letter case
        {"S1", "Work", duplicateOf("Notes")},   // Notes answers to "WORK "
        {"S3", "Anything", duplicateOf("Work")},   // its own alias clashes with S1's name
        {"ORPHAN", "Work", std::nullopt},       // no present desktop: no rule
    };
    for (const Case &k : cases) {
        SCOPED_TRACE((k.key + " " + k.name).toStdString());
        const auto result = c.rename(k.key, k.name);
        if (k.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), *k.error);
        } else {
            EXPECT_TRUE(result);
        }
    }
    // A refused rename leaves no trace: S2 still has no record, and S3 keeps its old name.
    EXPECT_FALSE(store->recordForKey("S2"));
    EXPECT_EQ(store->recordForKey("S3")->name, "Notes");
    // The three are S12, S11 and ORPHAN; refused renames do not reach the callback.
    EXPECT_EQ(renames, 3);
    EXPECT_EQ(duplicateOf("Work").description(), "Another desktop on this display is already called \"Work\".");
}

// A linked pair shows one name on both displays, so the new name has to be free on D1 and on D2.
// The first attempt fails because of S12 on D2, although the pair's other member is on D1.
TEST_F(CatalogTest, RenamingALinkedDesktopChecksBothDisplaysButNotItsPartner)
{
    store->setRecord(named("Pair"), "link:ABCD0123");
    store->setLink("ABCD0123", {{"D1", "S1"}, {"D2", "S11"}});
    store->setRecord(named("Studio work"), "S12");
    DesktopCatalog &c = open(DisplayLinkMode::linked);
    EXPECT_EQ(c.rename("link:ABCD0123", "studio WORK").error(), duplicateOf("Studio work"));
    ASSERT_TRUE(c.rename("link:ABCD0123", "Both"));
    EXPECT_EQ(namesOn("D1")[0], "Both");
    EXPECT_EQ(namesOn("D2")[0], "Both");
}

TEST_F(CatalogTest, AliasesFollowTheDuplicateRule)
{
    store->setRecord(named("Mail"), "S1");
    store->setRecord(named("Code"), "S2");
    DesktopCatalog &c = open();
    EXPECT_EQ(NameError::empty().description(), "Give the desktop a name.");
    // An alias is checked against the names of the display's other desktops just as a name is,
    // here against S2's "Code".
    EXPECT_EQ(c.setAliases({"code"}, "S1").error(), duplicateOf("Code"));
    QStringList eleven;
    // Gives "alias a" to "alias k", all different, so the list is one over the limit of ten even
    // after duplicates are dropped.
    for (int i = 0; i < 11; ++i)
        eleven << QStringLiteral("alias %1").arg(QChar(u'a' + i));
    EXPECT_EQ(c.setAliases(eleven, "S1").error().kind(), NameError::tooManyAliases(10).kind());
    // Aliases are trimmed, blank ones are dropped, and of those equal but for letter case the
    // first stays: " post " becomes "post" and "Post" is left out.
    ASSERT_TRUE(c.setAliases({" post ", "", "Post", "inbox"}, "S1"));
    EXPECT_EQ(c.desktopForKey("S1")->record->aliases, (QStringList{"post", "inbox"}));
    // An empty list clears the aliases but leaves the record in place, name included.
    ASSERT_TRUE(c.setAliases({}, "S1"));
    EXPECT_TRUE(store->recordForKey("S1")->aliases.isEmpty());
}

// No refresh is called between the edits and the checks: the catalog publishes an edit as part of
// making it.
TEST_F(CatalogTest, AppearanceEditsOfNamedDesktopsChangeTheirRecord)
{
    store->setRecord(named("Mail"), "S1");
    DesktopCatalog &c = open();
    c.setIcon(QString("star"), "S1");
    c.setColor(QString("#FF0000"), "S1");
    c.setDimmed(true, "S1");
    const Desktop mail = *c.desktopForKey("S1");
    EXPECT_EQ(mail.record->icon, "star");
    EXPECT_EQ(mail.record->color, "#FF0000");
    EXPECT_TRUE(mail.isDimmed());
    EXPECT_EQ(mail.displayName(), "Mail");
    // Passing nullopt clears the value.
    c.setIcon(std::nullopt, "S1");
    EXPECT_EQ(c.desktopForKey("S1")->record->icon, std::nullopt);
}

// An edit needs a record to live in, so the catalog makes one with a blank name. Such a desktop
// has a record but no name, and keeps the label it showed before.
TEST_F(CatalogTest, EditsOfAnUnnamedDesktopAreKeptUnderABlankNameAndItKeepsItsLabel)
{
    store->setRecord(named("Code"), "S1");
    DesktopCatalog &c = open();
    // Taken before the first edit, so that the later comparison shows the edits did not change it.
    const QString label = c.desktopForKey("S2")->displayName();
    c.setIcon(QString("star"), "S2");
    c.setColor(QString("#FF0000"), "S2");
    c.setDimmed(true, "S2");
    ASSERT_TRUE(c.setAliases({"post"}, "S2"));
    const Desktop edited = *c.desktopForKey("S2");
    ASSERT_TRUE(edited.hasRecord());
    EXPECT_FALSE(edited.hasName());
    EXPECT_EQ(edited.displayName(), label);
    EXPECT_EQ(edited.record->icon, "star");
    EXPECT_EQ(edited.record->color, "#FF0000");
    EXPECT_TRUE(edited.isDimmed());
    EXPECT_EQ(edited.record->aliases, QStringList{"post"});
    EXPECT_TRUE(c.orphans().isEmpty());
    // A blank name clashes with no other blank name, and a real name still can.
    c.setIcon(QString("house"), "S3");
    EXPECT_EQ(c.setAliases({"code"}, "S2").error(), duplicateOf("Code"));
    // The rename fills in the blank name of the existing record, so the icon set earlier survives.
    ASSERT_TRUE(c.rename("S2", "Mail"));
    EXPECT_EQ(c.desktopForKey("S2")->record->icon, "star");
    EXPECT_EQ(c.desktopForKey("S2")->displayName(), "Mail");
}

// Clearing something on a desktop without a record must not create an empty record, and an icon or
// colour for an absent desktop is dropped. Comparing the whole file content catches a stray entry
// of either kind.
TEST_F(CatalogTest, ClearingEditsAndEditsOfAbsentDesktopsStoreNothing)
{
    DesktopCatalog &c = open();
    const NameStoreFile before = store->file();
    c.setIcon(std::nullopt, "S2");
    c.setColor(std::nullopt, "S2");
    c.setDimmed(false, "S2");
    ASSERT_TRUE(c.setAliases({}, "S2"));
    c.setIcon(QString("star"), "S-absent");
    c.setColor(QString("#FF0000"), "S-absent");
    EXPECT_EQ(store->file(), before);
}

// Forgetting a link key removes the shared record and the group itself. S1 falls back to its own
// record, while S11 has none and gets a numbered label. The saved order survives because it lists
// the desktops' own keys, not the link key.
TEST_F(CatalogTest, ForgettingALinkKeyDissolvesTheGroupAndEachShowsItsOwnName)
{
    store->setRecord(named("Own"), "S1");
    store->setRecord(named("Pair"), "link:ABCD0123");
    store->setLink("ABCD0123", {{"D1", "S1"}, {"D2", "S11"}});
    store->setOrder({"S2", "S1"}, "D1");
    DesktopCatalog &c = open(DisplayLinkMode::linked);
    c.forgetKey("link:ABCD0123");
    EXPECT_FALSE(c.hasStoredLinks());
    EXPECT_FALSE(store->recordForKey("link:ABCD0123"));
    EXPECT_EQ(c.desktopForKey("S1")->displayName(), "Own");
    EXPECT_EQ(c.desktopForKey("S11")->displayName(), "Desktop 1");
    EXPECT_EQ(store->orderForDisplay("D1"), (QStringList{"S2", "S1"}));
    c.forgetKey("S1");
    EXPECT_FALSE(store->recordForKey("S1"));
}

// The duplicate rule is applied on the target's display to the orphan's name and its aliases
// alike.
TEST_F(CatalogTest, AnOrphanCanBeGivenToAPresentDesktopUnlessItsNamesClash)
{
    DesktopRecord old = named("Old", {"archive"});
    old.icon = "tray";
    store->setRecord(old, "GONE-1");
    store->setRecord(named("Clash", {"ARCHIVE"}), "GONE-2");
    store->setRecord(named("Now"), "S2");
    store->setRecord(named("archive"), "S3");
    DesktopCatalog &c = open();
    ASSERT_EQ(c.orphans().size(), 2);

    // The alias "ARCHIVE" clashes with S3 on D1, and the error carries S3's name as it is written
    // there.
    EXPECT_EQ(c.reattachOrphan("GONE-2", "S1").error(), duplicateOf("archive"));
    EXPECT_EQ(c.orphans().size(), 2);
    // A key that belongs to no orphan counts as success and changes nothing.
    EXPECT_TRUE(c.reattachOrphan("NO-SUCH", "S1"));

    // Old's alias "archive" clashes with S3 only when the target is on D1.
    EXPECT_FALSE(c.reattachOrphan("GONE-1", "S2"));
    ASSERT_TRUE(c.reattachOrphan("GONE-1", "S12"));
    // The record arrives whole, icon and alias included, not just its name.
    EXPECT_EQ(c.desktopForKey("S12")->record, old);
    EXPECT_EQ(c.orphans().size(), 1);
    EXPECT_FALSE(store->recordForKey("GONE-1"));
}

// A linked desktop shows the group's name, but spaceNameOf and hasSpaceRecordOf look at the record
// under its own key. The left one has none and gets "Desktop 1"; the right one has "Mine", which
// the shared name "Pair" hides.
TEST_F(CatalogTest, OwnSpaceNamesLeaveLinksAside)
{
    provider.current.displays[0].spaces.append(fullscreenSpace(4));
    // Places the added space fourth on D1, counting from zero.
    provider.current.displays[0].spaces.back().indexOnDisplay = 3;
    store->setRecord(named("Pair"), "link:ABCD0123");
    store->setLink("ABCD0123", {{"D1", "S1"}, {"D2", "S11"}});
    store->setRecord(named("Mine"), "S11");
    DesktopCatalog &c = open(DisplayLinkMode::linked);
    const Desktop left = c.desktopsOnDisplay("D1")[0];
    const Desktop right = c.desktopsOnDisplay("D2")[0];
    EXPECT_EQ(left.displayName(), "Pair");
    EXPECT_FALSE(c.hasSpaceRecordOf(left));
    EXPECT_EQ(c.spaceNameOf(left), "Desktop 1");
    EXPECT_TRUE(c.hasSpaceRecordOf(right));
    EXPECT_EQ(c.spaceNameOf(right), "Mine");
    EXPECT_EQ(c.spaceNameOf(c.desktopsOnDisplay("D1")[2]), "Desktop 3");
    EXPECT_EQ(c.spaceNameOf(c.desktopsOnDisplay("D1")[3]), "Fullscreen app");
    const auto groups = c.linkGroups();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].id, "ABCD0123");
    EXPECT_EQ(groups[0].desktops.size(), 2);
}

// With no successful read yet the catalog has no sections, so the edit can go only to the store.
// It becomes visible once a refresh builds sections from that store.
TEST_F(CatalogTest, AnEditBeforeTheFirstGoodRefreshShowsAfterTheNextOne)
{
    provider.failure = SpaceKitError::enumerationFailed();
    DesktopCatalog &c = open();
    ASSERT_TRUE(c.rename("S1", "Early"));
    EXPECT_TRUE(c.displays().isEmpty());
    provider.failure.reset();
    c.refresh();
    EXPECT_EQ(c.desktopForKey("S1")->displayName(), "Early");
}

TEST_F(CatalogTest, EditsReachTheFileAfterTheDebounce)
{
    // The catalog works on a reference to the store, so it has to go before the store is replaced.
    catalog.reset();
    // Hides the fixture's clock within this test; the new store's debounce runs on this one and
    // moves when it is advanced.
    const auto clock = std::make_shared<fake::ManualClock>(testNow);
    store = std::make_unique<NameStore>(dir.path() + "/desktops.json",
                                        NameStore::Options{std::chrono::milliseconds(20), clock});
    std::atomic<int> writes = 0;
    // Adds one for a write reported with an empty reason and nothing otherwise.
    store->onWritten = [&](const QString &, const QString &reason) { writes += reason.isEmpty(); };
    DesktopCatalog &c = open();
    ASSERT_TRUE(c.rename("S1", "Mail"));
    ASSERT_TRUE(c.setAliases({"post"}, "S1"));
    c.setColor(QString("#00FF00"), "S1");
    // Advances by 0.02 s, exactly the 20 ms debounce set above, so the pending save falls due.
    clock->advance(0.02);
    // Every write takes the whole content, so the last one holds every edit.
    ASSERT_TRUE(test::waitUntil([&] { return writes > 0 && !store->hasPendingSave(); }, 30'000, 10))
        << "the edits were not written within 30 s";
    catalog.reset();
    store.reset();   // ends any write in progress
    QFile file(dir.path() + "/desktops.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto onDisk = NameStoreFile::decoded(file.readAll(), testNow);
    ASSERT_TRUE(onDisk);
    const DesktopRecord mail = onDisk->desktops.value("S1");
    EXPECT_EQ(mail.name, "Mail");
    EXPECT_EQ(mail.aliases, QStringList{"post"});
    EXPECT_EQ(mail.color, "#00FF00");
    // The place where S1 was first seen went into the file together with the edits.
    EXPECT_EQ(mail.lastSeen->indexOnDisplay, 0);
}

// Cutting happens on the way out of the store, not in it. An editor that hands back the cut text
// unchanged must therefore not overwrite the longer original.
TEST_F(CatalogTest, NamesPastTheRulesAreWorkedOnCutAndStayStoredAsWritten)
{
    const QString ellipsis(QChar(0x2026));
    const QString longName(100'000, u'A');
    // One visible letter made of 10,001 characters: a limit that counted visible letters alone
    // would let it through whole.
    const QString heavyLetter = "e" + QString(10'000, QChar(0x0301));
    QStringList manyAliases;
    for (int i = 0; i < 100'000; ++i)
        manyAliases.append(QStringLiteral("alias %1").arg(i));
    store->setRecord(named(longName), "S1");
    store->setRecord(named(heavyLetter), "S2");
    store->setRecord(named("Mail", manyAliases), "S3");
    store->setRecord(named(longName + "B"), "GONE");
    DesktopCatalog &c = open();
    c.setWindowManagerNames({{"S11", QString(1'000'000, u'w')}});
    c.setLabelsNamedOnly(false);

    // Everything the catalog hands out (tiles, the tray, the name card, matching, the
    // window manager's names) is within the rules.
    EXPECT_EQ(namesOn("D1"), (QStringList{QString(39, u'A') + ellipsis, "e" + QString(30, QChar(0x0301)) + ellipsis, "Mail"}));
    EXPECT_EQ(desktop("S3").record->aliases, manyAliases.mid(0, NameRules::maxAliases));
    EXPECT_EQ(desktop("S11").displayName(), QString(39, u'w') + ellipsis);
    ASSERT_EQ(c.orphans().size(), 1);
    EXPECT_EQ(c.orphans().front().record.name, QString(39, u'A') + ellipsis);

    // Given back as shown, a name or aliases past the rules stay as they were written.
    ASSERT_TRUE(c.rename("S1", desktop("S1").displayName()));
    ASSERT_TRUE(c.setAliases(desktop("S3").record->aliases, "S3"));
    // Both calls succeeded, yet the store still holds all 100,000 letters and all 100,000 aliases.
    EXPECT_EQ(store->recordForKey("S1")->name, longName);
    EXPECT_EQ(store->recordForKey("S3")->aliases, manyAliases);
    EXPECT_EQ(store->recordForKey("S2")->name, heavyLetter);
    EXPECT_EQ(store->recordForKey("GONE")->name, longName + "B");

    // Names are compared as shown: the orphan's cut name clashes with S1's.
    EXPECT_EQ(c.reattachOrphan("GONE", "S3").error(), NameError::duplicateOnDisplay(QString(39, u'A') + ellipsis));
    // A new name replaces the stored one.
    ASSERT_TRUE(c.rename("S1", "Work"));
    EXPECT_EQ(store->recordForKey("S1")->name, "Work");
}
