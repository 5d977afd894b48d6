/*
 * Exercises a store that keeps desktop records in memory and writes them to desktops.json once a
 * quiet period has passed. The fixture gives each test its own folder and a manual clock, so a
 * delayed write becomes due only when the test advances that clock. The write itself runs on
 * another thread, which is why tests wait for its callback before looking at the disk. Most tests
 * open a store, change it, save or advance the clock, and then decode the bytes on disk. The last
 * group covers failure: damaged or unreadable files, racing writes, a writer killed midway and a
 * folder that disappears.
 */
#include "core/catalog/NameStore.h"
#include "platform/fake/ManualClock.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace vorlune;
using namespace std::chrono_literals;

namespace {

// Both the manual clock and the expected values use this moment, so fresh files and the names of
// set-aside files can be compared exactly.
const QDateTime fixedNow = QDateTime::fromString("2026-03-02T08:05:09Z", Qt::ISODate);

DesktopRecord record(const QString &name)
{
    return DesktopRecord{name, {}, std::nullopt, std::nullopt, false, fixedNow, std::nullopt};
}

// A file that cannot be opened reads as empty bytes. Decoding refuses those, so a missing file
// fails the assertion that follows instead of passing unnoticed.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates missing parent folders first. A failed assertion here returns from this helper only, and
// the calling test goes on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Polls every 5 ms against real time, not the manual clock, because it waits for a real thread.
// The condition is checked before the limit, so one that already holds succeeds at once.
template <typename Predicate>
bool waitFor(Predicate predicate, std::chrono::milliseconds limit = 30s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QThread::msleep(5);
    }
    return true;
}

// The stores are locals of the test bodies, so they are destroyed before the fixture whose counter
// their callback uses.
class NameStoreTest : public ::testing::Test {
protected:
    // With the default of 60 s a delayed write never comes due unless a test advances the clock,
    // so tests about other matters get no background writes.
    std::unique_ptr<NameStore> open(std::chrono::milliseconds debounce = 60s)
    {
        auto store = std::make_unique<NameStore>(path, NameStore::Options{debounce, clock});
        // An empty reason means the write succeeded and adds 1, while a failure adds 0. The
        // counter is atomic because the callback can run on the writer's thread.
        store->onWritten = [this](const QString &, const QString &reason) { writes += reason.isEmpty(); };
        return store;
    }

    QTemporaryDir dir;
    // The Vorlune folder does not exist yet, so the first save has to create it.
    QString path = dir.path() + "/Vorlune/desktops.json";
    std::atomic<int> writes = 0;
    std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>(fixedNow);
};

} // namespace

TEST_F(NameStoreTest, MissingFileStartsEmptyAndTheFirstSaveCreatesFolderAndFile)
{
    auto store = open();
    EXPECT_EQ(store->file(), NameStoreFile::fresh(fixedNow));
    EXPECT_FALSE(store->loadError());
    // Nothing has been changed, yet saveNow writes: it does not depend on a pending change.
    ASSERT_TRUE(store->saveNow());
    const auto onDisk = NameStoreFile::decoded(readAll(path), fixedNow);
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->schemaVersion, 2);
    EXPECT_TRUE(onDisk->desktops.isEmpty());
    EXPECT_EQ(writes, 1);
}

TEST_F(NameStoreTest, ContentSurvivesARestart)
{
    {
        // The inner scope destroys this store before the second one opens the file, so the values
        // below can only come from disk.
        auto store = open();
        DesktopRecord mail = record("Mail");
        mail.aliases = {"post"};
        mail.icon = "envelope";
        mail.color = "#112233";
        mail.lastSeen = LastSeen{"D1", QString("Built-in"), 3, fixedNow, 5};
        store->setRecord(mail, "uuid-1");
        store->setOrder({"uuid-2", "uuid-1"}, "D1");
        store->setLink("ABCD0123", {{"D1", "uuid-1"}, {"D2", "uuid-7"}});
        ASSERT_TRUE(store->saveNow());
    }
    auto reopened = open();
    EXPECT_EQ(reopened->recordForKey("uuid-1")->lastSeen->spaceCount, 5);
    EXPECT_EQ(reopened->recordForKey("uuid-1")->aliases, QStringList{"post"});
    EXPECT_EQ(reopened->orderForDisplay("D1"), (QStringList{"uuid-2", "uuid-1"}));
    // A display without a stored order gives an empty list, not an error.
    EXPECT_EQ(reopened->orderForDisplay("D9"), QStringList{});
    EXPECT_EQ(reopened->links().value("ABCD0123").value("D2"), "uuid-7");
    // Removal hands back the removed record, and a second removal of the same key finds nothing.
    EXPECT_EQ(reopened->removeRecordForKey("uuid-1")->name, "Mail");
    EXPECT_EQ(reopened->removeRecordForKey("uuid-1"), std::nullopt);
}

TEST_F(NameStoreTest, DamagedFileIsSetAsideAndStoreStartsEmpty)
{
    // The JSON is well formed, but the record has no name, which is enough to refuse the whole
    // file.
    writeAll(path, R"({"updatedAt": "2026-01-01T00:00:00Z", "desktops": {"k": {}}})");
    auto store = open();
    ASSERT_TRUE(store->recoveredFromCorruptFile());
    // The suffix is the clock's time with the colons turned into hyphens: 08:05:09 becomes
    // 08-05-09.
    EXPECT_EQ(*store->recoveredFromCorruptFile(), dir.path() + "/Vorlune/desktops.json.corrupt-2026-03-02T08-05-09Z");
    EXPECT_EQ(readAll(*store->recoveredFromCorruptFile()), R"({"updatedAt": "2026-01-01T00:00:00Z", "desktops": {"k": {}}})");
    // The file was moved, not copied. With the damaged bytes kept elsewhere, the store may save
    // normally, which is why there is no load error.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(store->loadError());
    EXPECT_TRUE(store->desktops().isEmpty());
    ASSERT_TRUE(store->saveNow());
    EXPECT_TRUE(NameStoreFile::decoded(readAll(path), fixedNow));
}

TEST_F(NameStoreTest, UnsupportedVersionIsSetAsideLikeDamage)
{
    // Setting the file aside keeps its content, which the next save under the same name would
    // otherwise replace.
    writeAll(path, R"({"schemaVersion": 3, "updatedAt": "2026-01-01T00:00:00Z", "desktops": {}})");
    auto store = open();
    EXPECT_TRUE(store->recoveredFromCorruptFile());
    EXPECT_FALSE(store->loadError());
}

TEST_F(NameStoreTest, UnreadableFileIsLeftUntouchedAndNothingIsWrittenForTheRun)
{
    // A directory in place of the file exists but cannot be read as one, whatever rights the test
    // runs with. The file inside shows later that nothing was replaced.
    ASSERT_TRUE(QDir().mkpath(path));
    writeAll(path + "/inside", "keep");
    auto store = open(10ms);
    ASSERT_TRUE(store->loadError());
    EXPECT_EQ(store->loadError()->kind(), NameStoreError::Kind::notLoaded);
    EXPECT_TRUE(store->loadError()->description().startsWith("desktops.json could not be read: "));
    EXPECT_TRUE(store->loadError()->description().endsWith(". Names are not being saved until it can."));
    EXPECT_FALSE(store->recoveredFromCorruptFile());

    // Edits still work in memory after a failed load, but no save is scheduled.
    store->setRecord(record("Mail"), "k");
    EXPECT_EQ(store->recordForKey("k")->name, "Mail");
    EXPECT_FALSE(store->hasPendingSave());
    // An explicit save returns the stored load error instead of trying to write.
    EXPECT_EQ(store->saveNow().error(), *store->loadError());
    // Destroying the store must not write either, so the checks on disk come after this.
    store.reset();
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(readAll(path + "/inside"), "keep");
}

TEST_F(NameStoreTest, ADamagedFileIsSetAsideNextToAnEarlierOneAndTheUserIsToldWhere)
{
    writeAll(path, "not json");
    const QString earlier = dir.path() + "/Vorlune/desktops.json.corrupt-2026-03-02T08-05-09Z";
    // The manual clock gives the same suffix as this existing file, so the store has to pick
    // another name. It appends -2 and leaves the earlier copy alone.
    writeAll(earlier, "earlier");
    auto store = open();
    EXPECT_FALSE(store->loadError());
    EXPECT_EQ(store->recoveredFromCorruptFile(), earlier + "-2");
    ASSERT_TRUE(store->startupProblem());
    EXPECT_EQ(store->startupProblem()->path, path);
    EXPECT_EQ(store->startupProblem()->keptAt, earlier + "-2");
    EXPECT_EQ(readAll(earlier), "earlier");
    EXPECT_EQ(readAll(earlier + "-2"), "not json");
}

TEST_F(NameStoreTest, ALinkInPlaceOfTheFileIsNeitherFollowedNorWrittenThrough)
{
    const QString target = dir.path() + "/passwd";
    writeAll(target, "root:x:0:0");
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/Vorlune"));
    // Following the link on reading would load a foreign file, and writing through it would
    // overwrite that file.
    ASSERT_TRUE(QFile::link(target, path));
    auto store = open(10ms);
    ASSERT_TRUE(store->loadError());
    ASSERT_TRUE(store->startupProblem());
    EXPECT_EQ(store->startupProblem()->reason, "it is a symbolic link, which Vorlune does not follow");
    // Nothing is moved in this case, so no kept path is reported and the link itself stays in
    // place.
    EXPECT_EQ(store->startupProblem()->keptAt, std::nullopt);
    store->setRecord(record("Mail"), "k");
    EXPECT_FALSE(store->saveNow());
    store.reset();
    EXPECT_EQ(readAll(target), "root:x:0:0");
    EXPECT_TRUE(QFileInfo(path).isSymLink());
}

TEST_F(NameStoreTest, TemporariesOfWritesCutShortAreRemovedAtStart)
{
    // The name is that of the store file plus a dot and six characters, the form Qt gives its
    // temporary files.
    const QString stale = path + ".Ab12Cd";
    writeAll(stale, "half a write");
    QFile file(stale);
    // Qt can set a file time only on an open file. The modification time goes one hour before the
    // clock's present, so the leftover is old.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(fixedNow.addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();
    auto store = open();
    EXPECT_FALSE(QFileInfo::exists(stale));
}

TEST_F(NameStoreTest, FiveQuickEditsGiveExactlyOneWrite)
{
    auto store = open(500ms);
    // The clock stands still during all five edits. At 400 ms the write is still pending, and the
    // next 100 ms reach the 500 ms limit.
    for (int i = 0; i < 5; ++i)
        store->setRecord(record(QString("Desk %1").arg(i)), QString("k%1").arg(i));
    EXPECT_TRUE(store->hasPendingSave());
    clock->advance(0.4);
    EXPECT_TRUE(store->hasPendingSave());
    EXPECT_EQ(writes, 0);
    clock->advance(0.1);
    // Advancing the clock only makes the write due, so its completion has to be awaited.
    ASSERT_TRUE(waitFor([&] { return writes > 0; }));
    EXPECT_FALSE(store->hasPendingSave());
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(NameStoreFile::decoded(readAll(path), fixedNow)->desktops.size(), 5);
}

TEST_F(NameStoreTest, SaveNowCancelsThePendingWrite)
{
    auto store = open(500ms);
    store->setRecord(record("Mail"), "k");
    ASSERT_TRUE(store->saveNow());
    EXPECT_FALSE(store->hasPendingSave());
    // This goes well past the 500 ms limit. A write that was still scheduled would raise the count
    // to 2.
    clock->advance(1.0);
    EXPECT_EQ(writes, 1);
}

TEST_F(NameStoreTest, AnOlderCopyNeverReplacesANewerOne)
{
    // The debounced write of a large content is still encoding its copy when the
    // termination write of a small, newer content lands: the older copy must not
    // land afterwards. Whichever thread wins a round, the newest content stays.
    NameStoreFile large = NameStoreFile::fresh(fixedNow);
    // 3000 records make encoding slow enough for the newer save to overtake it.
    for (int i = 0; i < 3000; ++i)
        large.desktops.insert(QStringLiteral("old-%1").arg(i), record(QStringLiteral("Desktop %1").arg(i)));
    // The outcome of the race depends on thread timing, so it is run several times.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        writeAll(path, large.encoded());
        auto store = open(1ms);
        store->setRecord(record("older"), "k");
        // One millisecond is exactly the debounce given above, so the write is due now.
        clock->advance(0.001);
        // The writer has taken the job, and takes its copy about now.
        ASSERT_TRUE(waitFor([&] { return !store->hasPendingSave(); }));
        store->withLock([](NameStore::Locked &locked) { locked.file().desktops.clear(); });
        store->setRecord(record("newest"), "k");
        ASSERT_TRUE(store->saveNow());
        store.reset();   // waits for the debounced write to finish
        const auto onDisk = NameStoreFile::decoded(readAll(path), fixedNow);
        ASSERT_TRUE(onDisk);
        // If the older copy had landed last, the disk would hold 3001 keys instead of one.
        EXPECT_EQ(onDisk->desktops.keys(), QStringList{"k"});
        EXPECT_EQ(onDisk->desktops.value("k").name, "newest");
    }
}

TEST_F(NameStoreTest, LockedOperationsCanUseTheTakingOnesWithoutBlocking)
{
    auto store = open();
    store->setRecord(record("Mail"), "k");
    // The callback calls a method that takes the lock itself while this thread already holds it,
    // so the lock must allow re-entry. It also sees the new name before the lock is released.
    const auto name = store->withLock([&](NameStore::Locked &locked) {
        locked.setName("Post", "k");
        return store->recordForKey("k")->name;
    });
    EXPECT_EQ(name, "Post");
}

TEST_F(NameStoreTest, FieldSettersChangeOnlyExistingRecords)
{
    auto store = open();
    // None of these calls may create a record for an unknown key, and a call that changes nothing
    // must not schedule a save.
    store->withLock([](NameStore::Locked &locked) {
        locked.setName("Mail", "nobody");
        locked.setAliases({"a"}, "nobody");
        locked.setIcon(QString("star"), "nobody");
        locked.setColor(QString("#000000"), "nobody");
        locked.updateRecord("nobody", [](DesktopRecord &r) { r.isDimmed = true; });
    });
    EXPECT_TRUE(store->desktops().isEmpty());
    EXPECT_FALSE(store->hasPendingSave());

    store->setRecord(record("Mail"), "k");
    store->withLock([](NameStore::Locked &locked) {
        locked.setAliases({"post"}, "k");
        locked.setIcon(QString("star"), "k");
        locked.setColor(QString("#000000"), "k");
    });
    const auto stored = store->recordForKey("k");
    EXPECT_EQ(stored->aliases, QStringList{"post"});
    EXPECT_EQ(stored->icon, "star");
    EXPECT_EQ(stored->color, "#000000");
    EXPECT_TRUE(store->hasPendingSave());
}

TEST_F(NameStoreTest, RemovingAnUnknownLinkStillLeavesAnEmptyLinksMap)
{
    auto store = open();
    // An empty member map means removal. Even for an unknown group this leaves the links set but
    // empty, which counts as a change and is written as an empty object.
    store->setLink("ABCD0123", {});
    EXPECT_EQ(store->file().links, LinkGroups{});
    EXPECT_TRUE(store->hasPendingSave());
    store->setRecord(record("Code"), "link:ABCD0123");
    store->setLink("ABCD0123", {{"D1", "a"}, {"D2", "b"}});
    // Removing a group also removes the record stored under "link:" plus its id.
    store->setLink("ABCD0123", {});
    EXPECT_EQ(store->recordForKey("link:ABCD0123"), std::nullopt);
}

TEST_F(NameStoreTest, LinkMembersArePrunedFiveSecondsAfterTheyWentMissing)
{
    auto store = open();
    store->setRecord(record("Pair"), "link:PAIR");
    store->setRecord(record("Trio"), "link:TRIO");
    store->setLink("PAIR", {{"D1", "a"}, {"D2", "b"}});
    store->setLink("TRIO", {{"D1", "c"}, {"D2", "d"}, {"D3", "e"}});
    store->setLink("AWAY", {{"D1", "f"}, {"D9", "g"}});
    const QSet<QString> displays{"D1", "D2", "D3"};
    // Times are passed in by the caller, so the five seconds are counted from these arguments and
    // the manual clock plays no part.
    const auto t = [](int ms) { return fixedNow.addMSecs(ms); };

    // "b", "d" and "g" are missing; "g" is on an absent display.
    store->pruneLinks({"a", "c", "e", "f"}, displays, t(0));
    // The call at 0 ms only notes which members are missing. At 4999 ms the grace period is one
    // millisecond short, so all three groups remain.
    store->pruneLinks({"a", "c", "e", "f"}, displays, t(4999));
    EXPECT_EQ(store->links().size(), 3);
    store->pruneLinks({"a", "c", "e", "f"}, displays, t(5000));
    const LinkGroups links = store->links();
    // Without "b" the pair has one member left, which is no longer a link, so the group and its
    // record both go. The trio loses "d" but keeps two members and its record.
    EXPECT_FALSE(links.contains("PAIR"));
    EXPECT_EQ(store->recordForKey("link:PAIR"), std::nullopt);
    EXPECT_EQ(links.value("TRIO"), (QMap<QString, QString>{{"D1", "c"}, {"D3", "e"}}));
    EXPECT_TRUE(store->recordForKey("link:TRIO"));
    EXPECT_EQ(links.value("AWAY").size(), 2);
    // "g" belongs to D9, which is not among the present displays. Its absence proves nothing, so
    // it stays even after ten minutes.
    store->pruneLinks({"a", "c", "e", "f"}, displays, t(600'000));
    EXPECT_EQ(store->links().value("AWAY").size(), 2);
}

TEST_F(NameStoreTest, AMemberThatReturnsInTimeStaysAndItsMissingDateIsForgotten)
{
    auto store = open();
    store->setLink("PAIR", {{"D1", "a"}, {"D2", "b"}});
    const QSet<QString> displays{"D1", "D2"};
    store->pruneLinks({"a"}, displays, fixedNow);
    // The member is back after 3 s, which clears its missing date. Missing again at 6 s, it is 4 s
    // overdue at 10 s and reaches the limit at 11 s. With the old date kept, it would have gone at
    // 6 s already.
    store->pruneLinks({"a", "b"}, displays, fixedNow.addSecs(3));
    store->pruneLinks({"a"}, displays, fixedNow.addSecs(6));
    store->pruneLinks({"a"}, displays, fixedNow.addSecs(10));
    EXPECT_EQ(store->links().value("PAIR").size(), 2);
    store->pruneLinks({"a"}, displays, fixedNow.addSecs(11));
    EXPECT_TRUE(store->links().isEmpty());
}

TEST_F(NameStoreTest, LastSeenChangesOnlyWithThePlace)
{
    auto store = open();
    DesktopRecord mail = record("Mail");
    const LastSeen seen{"D1", QString("Built-in"), 2, fixedNow, 4};
    mail.lastSeen = seen;
    store->setRecord(mail, "k");
    // Saving first clears the pending state, so a later pending save can only come from
    // updateLastSeen.
    ASSERT_TRUE(store->saveNow());

    LastSeen renamedDisplay = seen;
    renamedDisplay.displayName = "Other";
    renamedDisplay.at = fixedNow.addSecs(60);
    // Only the display name and the time differ, so the old value stays whole and nothing is
    // scheduled. The unknown key must not create a record.
    store->updateLastSeen({{"k", renamedDisplay}, {"unknown", seen}});
    EXPECT_EQ(store->recordForKey("k")->lastSeen, seen);
    EXPECT_FALSE(store->hasPendingSave());
    EXPECT_FALSE(store->recordForKey("unknown"));

    LastSeen noCount = renamedDisplay;
    noCount.spaceCount.reset();
    // A changed space count does count as a new place. The whole value is then replaced, including
    // the name and time that were ignored before.
    store->updateLastSeen({{"k", noCount}});
    EXPECT_EQ(store->recordForKey("k")->lastSeen, noCount);
    EXPECT_TRUE(store->hasPendingSave());
}

TEST_F(NameStoreTest, OrdersAreKeptPerDisplayAndCanBeTrimmedToPresentDisplays)
{
    auto store = open();
    store->setOrder({"a"}, "D1");
    store->setOrder({"b"}, "D2");
    store->setOrder({"c"}, "D3");
    EXPECT_EQ(store->file().order->size(), 3);
    // Given a set of displays, the store drops orders of displays outside it. D2 goes, while D3
    // stays although it is not in the set, because it is the one being stored.
    store->setOrder({"c", "x"}, "D3", QSet<QString>{"D1"});
    EXPECT_EQ(store->file().order, (StoredOrders{{"D1", {"a"}}, {"D3", {"c", "x"}}}));
}

TEST_F(NameStoreTest, ReattachMovesTheRecordAndTheFirstOrderEntryOfThatDisplay)
{
    auto store = open();
    store->setRecord(record("Mail"), "old");
    store->setOrder({"old", "b", "old"}, "D1");
    store->setOrder({"old"}, "D2");
    // The record moves to the new key, but only the first "old" in D1's order is replaced. The
    // second one there and the entry in D2 stay as they are.
    store->reattach("old", "new", "D1");
    EXPECT_EQ(store->recordForKey("new")->name, "Mail");
    EXPECT_FALSE(store->recordForKey("old"));
    EXPECT_EQ(store->orderForDisplay("D1"), (QStringList{"new", "b", "old"}));
    EXPECT_EQ(store->orderForDisplay("D2"), QStringList{"old"});
    // With no record under the old key, none appears under the new one.
    store->reattach("missing", "other", "D1");
    EXPECT_FALSE(store->recordForKey("other"));
}

// Runs only as the child of KilledWriterAlwaysLeavesACompleteFile.
TEST(NameStoreKillTest, WriterChild)
{
    // The variable is unset in an ordinary run, so the test skips itself there instead of entering
    // the endless loop below.
    const QByteArray target = qgetenv("VORLUNE_NAMESTORE_WRITER_PATH");
    if (target.isEmpty())
        GTEST_SKIP() << "runs only as a child of the kill test";
    NameStore store(QString::fromLocal8Bit(target));
    for (quint64 round = 0;; ++round) {
        // All 200 records change under one lock, so a copy taken for writing cannot hold only part
        // of a round.
        store.withLock([&](NameStore::Locked &locked) {
            for (int i = 0; i < 200; ++i) {
                DesktopRecord r = record(QString("Desktop %1 round %2").arg(i).arg(round));
                r.aliases = {"alias one", "alias two"};
                locked.file().desktops.insert(QString("uuid-%1").arg(i), r);
            }
        });
        (void)store.saveNow();
        // The marker appears only after the first save has returned, so the parent never kills a
        // child before a file exists.
        if (round == 0)
            QFile(QString::fromLocal8Bit(target) + ".started").open(QIODevice::WriteOnly);
    }
}

TEST_F(NameStoreTest, KilledWriterAlwaysLeavesACompleteFile)
{
    // A fixed seed repeats the same sequence of delays, though the exact moment of the kill still
    // varies with scheduling.
    std::mt19937 random(12345);
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Silences the child, whose own test output would otherwise mix with the parent's.
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            setenv("VORLUNE_NAMESTORE_WRITER_PATH", path.toLocal8Bit().constData(), 1);
            // Starting the same binary afresh gives the child a clean process instead of a forked
            // copy of the parent's state. The call returns only if it fails, and _exit then leaves
            // without running the parent's exit handlers.
            execl("/proc/self/exe", "writer", "--gtest_filter=NameStoreKillTest.WriterChild", nullptr);
            _exit(127);
        }
        // Kill it at a random moment once it is writing.
        ASSERT_TRUE(waitFor([&] { return QFile::exists(path + ".started"); }));
        // Without this the next round would see the old marker and kill its child too early.
        QFile::remove(path + ".started");
        QThread::usleep(std::uniform_int_distribution<int>(0, 30'000)(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // An exit by itself would mean that the writer never ran into the kill, and the round
        // would prove nothing.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;
        const auto onDisk = NameStoreFile::decoded(readAll(path), fixedNow);
        ASSERT_TRUE(onDisk) << onDisk.error().toStdString();
        EXPECT_EQ(onDisk->desktops.size(), 200);
    }
    // Each new child loads the file its killed predecessor left. An incomplete one would have been
    // set aside under such a name.
    EXPECT_TRUE(QDir(dir.path() + "/Vorlune").entryList({"*corrupt*"}).isEmpty());
}

TEST_F(NameStoreTest, ABackgroundWriteThatFailsIsToldAndTheNextChangeWritesBoth)
{
    auto store = open(10ms);
    std::mutex lock;
    QStringList told;
    // Replaces the fixture's counter. Each entry is the path, a bar and the reason, so an entry
    // ending in the bar stands for success.
    store->onWritten = [&](const QString &written, const QString &reason) {
        std::lock_guard guard(lock);
        told << written + u'|' + reason;
    };
    store->setRecord(record("Mail"), "k1");
    ASSERT_TRUE(store->saveNow());
    // The folder turns into a file: no write there can succeed, whoever runs the test.
    const QString folder = QFileInfo(path).absolutePath();
    ASSERT_TRUE(QDir().rename(folder, folder + ".away"));
    writeAll(folder, "in the way");
    store->setRecord(record("Music"), "k2");
    clock->advance(1);
    // The writer's thread appends to the list, so even this check takes the mutex.
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard guard(lock);
        return told.size() == 2;
    }));
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(told[0], path + u'|');
        EXPECT_TRUE(told[1].startsWith(path + u'|'));
        // The path and the bar take up size() + 1 characters, so anything longer contains a
        // reason.
        EXPECT_GT(told[1].size(), path.size() + 1) << "no reason given";
    }

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(folder + ".away", folder));
    // The failed write left the stored file as it was, with k1 alone.
    EXPECT_EQ(NameStoreFile::decoded(readAll(path), fixedNow)->desktops.size(), 1) << "what was stored was damaged";
    store->setRecord(record("Photos"), "k3");
    clock->advance(1);
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard guard(lock);
        return told.size() == 3;
    }));
    // k2 was never written but stayed in memory, so the write caused by k3 stores all three.
    EXPECT_EQ(NameStoreFile::decoded(readAll(path), fixedNow)->desktops.size(), 3);
}
