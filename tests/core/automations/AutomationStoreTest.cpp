/*
 * Checks how automations are kept in a JSON file: edits, queries, the form of the file, and what
 * happens when it cannot be used as it stands. Most tests edit through one store and then open a
 * second on the same path, which shows what reached the disk rather than what is in memory.
 * Unusable files fall into two groups. Damaged contents are moved aside and the store goes on
 * empty, whereas a newer schema, a link or an unreadable path sets a load error and makes saves
 * fail.
 */
#include "core/automations/AutomationStore.h"
#include "platform/fake/ManualClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorlune;
using A = AutomationAction;

namespace {

// Equal arguments give equal automations, so a test can compare the store's contents with a
// freshly built one.
Automation automation(QString id, QString spaceKey, AutomationTrigger trigger = AutomationTrigger::onEnter,
                      bool enabled = true)
{
    return {std::move(id), std::move(spaceKey), "Name", "bolt", trigger, enabled, {A::wait(1)}};
}

class AutomationStoreTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath("Vorlune/automations.json"); }
    // The subfolder does not exist at first, so it is made here. A failed assertion ends only this
    // helper, not the test that called it.
    void write(const QByteArray &data) const
    {
        QDir().mkpath(m_dir.filePath("Vorlune"));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    // A file that cannot be opened reads as empty, so a missing file and an empty one look the
    // same here.
    QByteArray read() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A fixed time makes the name of a file set aside predictable: 09:15:02 UTC on 4 March 2025
    // becomes ".corrupt-2025-03-04T09-15-02Z".
    std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>(QDateTime(QDate(2025, 3, 4), QTime(9, 15, 2), Qt::UTC));

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(AutomationStoreTest, WithoutAFileItIsEmptyAndTheFirstUpsertCreatesIt)
{
    AutomationStore store(path());
    EXPECT_EQ(store.file(), AutomationFile{});
    EXPECT_FALSE(store.loadError());
    // Opening a store writes nothing; the file and its folder come with the first save.
    EXPECT_FALSE(QFile::exists(path()));

    ASSERT_TRUE(store.upsert(automation("A", "k")));
    EXPECT_TRUE(QFile::exists(path()));
    AutomationStore reread(path());
    EXPECT_EQ(reread.file().schemaVersion, 1);
    EXPECT_EQ(reread.all(), QList{automation("A", "k")});
}

TEST_F(AutomationStoreTest, WritesSortedKeysAndReadsBackWhatItWrote)
{
    AutomationStore store(path());
    Automation full{"ID-1", "uuid-1", "Work", "moon.fill", AutomationTrigger::onExit, false,
                    {A::openApp("firefox"), A::session(A::SessionOp::start, "Focus"), A::pomodoro(25, 5), A::wait(0.5)}};
    ASSERT_TRUE(store.upsert(full));
    const QByteArray text = read();
    // Keys are sorted within each object, so those of an automation sit between "automations" and
    // "schemaVersion".
    const QList<QByteArray> order{"\"automations\"", "\"actions\"", "\"icon\"", "\"id\"", "\"isEnabled\"",
                                  "\"name\"", "\"spaceKey\"", "\"trigger\"", "\"schemaVersion\""};
    qsizetype at = 0;
    for (const QByteArray &key : order) {
        SCOPED_TRACE(key.toStdString());
        // Each search starts where the last key was found. A key that is absent or comes too early
        // gives -1, which fails the check below.
        const qsizetype found = text.indexOf(key, at);
        ASSERT_GE(found, at);
        at = found;
    }
    EXPECT_TRUE(text.contains('\n')); // pretty-printed
    // Nothing is written as null, not even for the application given without a display name.
    EXPECT_FALSE(text.contains("null"));
    EXPECT_EQ(AutomationStore(path()).all(), QList{full});
}

TEST_F(AutomationStoreTest, UpsertKeepsPlacesAndRemovalsKeepOrder)
{
    AutomationStore store(path());
    ASSERT_TRUE(store.upsert(automation("A", "one")));
    ASSERT_TRUE(store.upsert(automation("B", "two")));
    ASSERT_TRUE(store.upsert(automation("C", "one")));
    Automation changed = automation("A", "one");
    changed.name = "Renamed";
    ASSERT_TRUE(store.upsert(changed));
    // The id is the same, so the renamed automation takes the old one's place at the front instead
    // of going to the end.
    EXPECT_EQ(store.all()[0], changed);

    ASSERT_TRUE(store.removeAll("one"));
    EXPECT_EQ(store.all(), QList{automation("B", "two")});
    // Removing an id that is not there counts as success.
    ASSERT_TRUE(store.remove("nothing"));
    ASSERT_TRUE(store.remove("B"));
    EXPECT_TRUE(AutomationStore(path()).all().isEmpty());
}

TEST_F(AutomationStoreTest, MovingAKeysAutomationsKeepsTheirPlacesAndIsSaved)
{
    AutomationStore store(path());
    ASSERT_TRUE(store.upsert(automation("A", "old")));
    ASSERT_TRUE(store.upsert(automation("B", "new")));
    ASSERT_TRUE(store.upsert(automation("C", "old")));
    ASSERT_TRUE(store.moveAll("old", "new"));
    // A and C change their key where they stand, on either side of B; they are not gathered behind
    // it.
    const QList<Automation> expected{automation("A", "new"), automation("B", "new"), automation("C", "new")};
    EXPECT_EQ(store.all(), expected);
    EXPECT_EQ(AutomationStore(path()).all(), expected);
    ASSERT_TRUE(store.moveAll("nothing", "new"));
    EXPECT_EQ(store.all(), expected);
}

TEST_F(AutomationStoreTest, DuplicateIdsLoadBothUpsertReplacesTheFirstRemoveBoth)
{
    write(R"({"schemaVersion":1,"automations":[
        {"id":"X","spaceKey":"k","name":"first","icon":"i","trigger":"onEnter","isEnabled":true,"actions":[]},
        {"id":"X","spaceKey":"k","name":"second","icon":"i","trigger":"onEnter","isEnabled":true,"actions":[]}]})");
    AutomationStore store(path());
    // Loading neither rejects nor merges entries that share an id.
    ASSERT_EQ(store.all().size(), 2);
    Automation changed = store.all()[0];
    changed.name = "changed";
    // An upsert stops at the first match, so "second" keeps its name, while the removal below
    // takes out every match.
    ASSERT_TRUE(store.upsert(changed));
    EXPECT_EQ(store.all()[0].name, "changed");
    EXPECT_EQ(store.all()[1].name, "second");
    ASSERT_TRUE(store.remove("X"));
    EXPECT_TRUE(store.all().isEmpty());
}

TEST_F(AutomationStoreTest, TriggerQueryLeavesOutDisabledAutomations)
{
    AutomationStore store(path());
    ASSERT_TRUE(store.upsert(automation("1", "k", AutomationTrigger::onEnter)));
    ASSERT_TRUE(store.upsert(automation("2", "k", AutomationTrigger::onEnter, false)));
    ASSERT_TRUE(store.upsert(automation("3", "k", AutomationTrigger::onExit)));
    ASSERT_TRUE(store.upsert(automation("4", "other", AutomationTrigger::onEnter)));
    // Without a trigger the query also counts the disabled automation. With onEnter only "1" is
    // left: "2" is disabled, "3" has another trigger and "4" another key.
    EXPECT_EQ(store.automationsForSpaceKey("k").size(), 3);
    const QList<Automation> arrive = store.automationsForSpaceKey("k", AutomationTrigger::onEnter);
    ASSERT_EQ(arrive.size(), 1);
    EXPECT_EQ(arrive[0].id, "1");
}

TEST_F(AutomationStoreTest, NewerSchemaIsLeftUntouchedAndEverySaveIsRefused)
{
    // The automations are a string here, which would be damage in a schema the store knows. The
    // version decides first, so the file is refused and not moved aside.
    const QByteArray newer = R"({"schemaVersion": 2, "automations": "whatever"})";
    write(newer);
    AutomationStore store(path());
    ASSERT_TRUE(store.loadError());
    EXPECT_EQ(store.loadError()->description(), "automations.json uses schema 2, which this version cannot read.");
    EXPECT_TRUE(store.all().isEmpty());

    // The edit is applied in memory even though the save fails, so the caller has to look at the
    // result to know that nothing reached the disk.
    const auto saved = store.upsert(automation("A", "k"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), AutomationStoreError::unsupportedSchema(2));
    EXPECT_EQ(store.all().size(), 1); // kept in memory
    EXPECT_EQ(read(), newer);
}

TEST_F(AutomationStoreTest, OlderSchemaLoadsAndIsWrittenBackAsRead)
{
    write(R"({"schemaVersion":0,"automations":[]})");
    AutomationStore store(path());
    EXPECT_FALSE(store.loadError());
    ASSERT_TRUE(store.upsert(automation("A", "k")));
    // The version read from the file is kept when saving: 0 stays 0 and is not raised to 1.
    EXPECT_EQ(AutomationStore(path()).file().schemaVersion, 0);
}

TEST_F(AutomationStoreTest, DamagedFilesAreMovedAsideAndTheStoreStartsEmpty)
{
    // In turn: no JSON at all, a version given as a string, an automation without an icon, a
    // trigger in the wrong case, and an action that names two kinds at once. One bad entry
    // condemns the whole file.
    const std::vector<QByteArray> damaged{
        "not json at all",
        R"({"schemaVersion":"2","automations":[]})",
        R"({"schemaVersion":1,"automations":[{"id":"a","spaceKey":"k","name":"n","trigger":"onEnter","isEnabled":true,"actions":[]}]})",
        R"({"schemaVersion":1,"automations":[{"id":"a","spaceKey":"k","name":"n","icon":"i","trigger":"OnEnter","isEnabled":true,"actions":[]}]})",
        R"({"schemaVersion":1,"automations":[{"id":"a","spaceKey":"k","name":"n","icon":"i","trigger":"onEnter","isEnabled":true,"actions":[{"openURL":{"url":"x:"},"runShell":{"script":"true"}}]}]})",
    };
    for (const QByteArray &data : damaged) {
        SCOPED_TRACE(data.toStdString());
        // The clock stands still, so a file left from the round before would already have the
        // expected name and the next would get a suffix.
        QDir(m_dir.filePath("Vorlune")).removeRecursively();
        write(data);
        AutomationStore store(path(), clock);
        const QString aside = path() + ".corrupt-2025-03-04T09-15-02Z";
        // A recovered file is no load error, which is why the upsert below can save.
        EXPECT_FALSE(store.loadError());
        EXPECT_EQ(store.recoveredFromCorruptFile(), aside);
        EXPECT_TRUE(store.all().isEmpty());
        EXPECT_FALSE(QFile::exists(path()));
        QFile moved(aside);
        ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
        EXPECT_EQ(moved.readAll(), data);
        ASSERT_TRUE(store.upsert(automation("A", "k")));
        EXPECT_TRUE(QFile::exists(path()));
    }
}

TEST_F(AutomationStoreTest, ADamagedFileIsSetAsideNextToAnEarlierOneAndTheUserIsToldWhere)
{
    write("damaged");
    const QString earlier = path() + ".corrupt-2025-03-04T09-15-02Z";
    // The name for this second is already taken, so the store must add "-2" instead of overwriting
    // the earlier copy.
    QFile::copy(path(), earlier);
    AutomationStore store(path(), clock);
    EXPECT_FALSE(store.loadError());
    EXPECT_EQ(store.recoveredFromCorruptFile(), earlier + "-2");
    ASSERT_TRUE(store.startupProblem());
    EXPECT_EQ(store.startupProblem()->path, path());
    EXPECT_EQ(store.startupProblem()->keptAt, earlier + "-2");
    EXPECT_TRUE(store.upsert(automation("A", "k")));
}

TEST_F(AutomationStoreTest, ALinkInPlaceOfTheFileIsNeitherFollowedNorWrittenThrough)
{
    const QString target = m_dir.filePath("elsewhere.json");
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Known contents in the target would show any write that went through the link.
    file.write("[]");
    file.close();
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath("Vorlune")));
    ASSERT_TRUE(QFile::link(target, path()));
    AutomationStore store(path());
    ASSERT_TRUE(store.loadError());
    ASSERT_TRUE(store.startupProblem());
    // Nothing was moved, so there is no place to tell the user about.
    EXPECT_EQ(store.startupProblem()->keptAt, std::nullopt);
    EXPECT_FALSE(store.upsert(automation("A", "k")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "[]");
}

TEST_F(AutomationStoreTest, AFileThatCannotBeReadBlocksSaves)
{
    QDir().mkpath(path()); // a folder where the file should be
    AutomationStore store(path());
    ASSERT_TRUE(store.loadError());
    EXPECT_EQ(store.loadError()->kind(), AutomationStoreError::Kind::notLoaded);
    // Removing an unknown id succeeds in a store that loaded, so this failure comes from the load
    // error alone.
    EXPECT_FALSE(store.remove("A"));
}
