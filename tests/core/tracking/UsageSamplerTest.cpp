/*
 * Drives UsageSampler with a clock moved by hand against a database file in a temporary folder,
 * then checks the rows and sessions it leaves there. A sample that differs from the last ends the
 * open interval and opens the next; sleep, a locked screen, suspend and session changes end it
 * too. Heartbeats mark the open row, so that a later run can close it at the last moment known. A
 * second sampler on the same data stands for the start after a crash, and a trigger that refuses
 * inserts shows what a failed write leaves behind.
 */
#include "core/tracking/UsageSampler.h"

#include "TrackingTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <thread>
#include <gtest/gtest.h>

using namespace vorlune;
using fake::utc;

namespace {

// The application stays the same unless a test passes another, so two samples differ by their key
// alone. It fills both of the last two fields.
SamplerInput input(const QString &key, std::optional<QString> app = QStringLiteral("org.example.Editor"))
{
    return SamplerInput{key, QStringLiteral("Desk ") + key, QStringLiteral("Main"), app, app};
}

// The store lies on disk rather than in memory because some tests measure SQLite's write-ahead log
// and copy the files.
class UsageSamplerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        auto opened = TrackingStore::open(folder.filePath(QStringLiteral("tracking.sqlite")), clock);
        ASSERT_TRUE(opened);
        store = std::move(*opened);
        sampler = std::make_unique<UsageSampler>(*store, clock);
    }

    // A sample of the desktop with this key, with the usual application.
    testing::AssertionResult sample(const QString &key, bool idle = false)
    {
        const auto updated = sampler->update(input(key), idle);
        if (!updated)
            return testing::AssertionFailure() << updated.error().description().toStdString();
        return testing::AssertionSuccess();
    }

    // The range from 2000 to 2100 takes in whatever the tests write, open rows included. Tests
    // index the result with the oldest start first.
    std::vector<Interval> rows()
    {
        auto all = store->intervals(utc(0, 0, 0, 0, 1, 1, 2000), utc(0, 0, 0, 0, 1, 1, 2100));
        EXPECT_TRUE(all);
        return all.value_or(std::vector<Interval>{});
    }

    // The order of these members matters: they are destroyed in reverse, so the sampler, built on
    // *store, goes before the store, and the store before the folder that holds its file.
    QTemporaryDir folder;
    std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>(utc(9));
    std::unique_ptr<TrackingStore> store;
    std::unique_ptr<UsageSampler> sampler;
};

} // namespace

TEST_F(UsageSamplerTest, EqualSamplesKeepOneRowOpen)
{
    ASSERT_TRUE(sample("a"));
    clock->advance(30);
    ASSERT_TRUE(sample("a"));
    const auto all = rows();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].startedAt, utc(9));
    EXPECT_FALSE(all[0].endedAt);
    // What the sampler holds in memory has to match the stored row in full.
    EXPECT_EQ(sampler->openInterval(), all[0]);
}

TEST_F(UsageSamplerTest, ChangedIdleFlagEndsTheRowAndStartsAnIdleOne)
{
    ASSERT_TRUE(sample("a"));
    clock->advance(300);
    ASSERT_TRUE(sample("a", true));
    const auto all = rows();
    ASSERT_EQ(all.size(), 2u);
    // Both rows meet at 9:05, the moment of the sample that saw the change, so no second is lost
    // or counted twice.
    EXPECT_EQ(all[0].endedAt, utc(9, 5));
    EXPECT_FALSE(all[0].isIdle);
    EXPECT_EQ(all[1].startedAt, utc(9, 5));
    EXPECT_TRUE(all[1].isIdle);
    EXPECT_FALSE(all[1].endedAt);
}

TEST_F(UsageSamplerTest, RowsShorterThanTheMinimumAreDeleted)
{
    // lived is the time in seconds between the sample that opens the row and the one that ends it;
    // kept tells whether the row stays in the database.
    struct Case {
        const char *name;
        double lived;
        bool kept;
    };
    // The minimum of one second is itself long enough. With the clock set back by five seconds the
    // row would end before it began, so it is deleted as well.
    for (const Case &c : {Case{"half a second", 0.5, false}, Case{"exactly the minimum", 1.0, true},
                          Case{"clock set back", -5.0, false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store->write([](SQLite::Database &db) { db.exec("DELETE FROM intervals"); }));
        ASSERT_TRUE(sample("a"));
        clock->setWallNow(clock->wallNow().addMSecs(qint64(c.lived * 1000)));
        ASSERT_TRUE(sample("b"));
        const auto all = rows();
        ASSERT_EQ(all.size(), c.kept ? 2u : 1u);
        EXPECT_EQ(all.back().spaceKey, QStringLiteral("b"));
        // Ends "b", so that the next case does not begin with a sampler that holds a row the
        // DELETE has just removed.
        ASSERT_TRUE(sampler->suspend());
    }
}

TEST_F(UsageSamplerTest, AnEndWhoseMainThreadIsHeldEndsTheOpenRowFromAnotherThreadAsAQuitDoes)
{
    struct Case {
        const char *name;
        double lived;
        bool kept;
    };
    for (const Case &c : {Case{"half a second", 0.5, false}, Case{"a minute and a half", 90.0, true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store->write([](SQLite::Database &db) { db.exec("DELETE FROM intervals"); }));
        // The key is the case's own name, so the second case's sample differs from the first's and
        // opens a row of its own.
        ASSERT_TRUE(sample(QString::fromLatin1(c.name)));
        clock->setWallNow(clock->wallNow().addMSecs(qint64(c.lived * 1000)));
        std::expected<void, TrackingError> closed;
        // Joining at once keeps this thread waiting for the whole call, as a held main thread
        // would, and makes it sound to read closed afterwards.
        std::thread([&] { closed = sampler->closeWhileHeld(); }).join();
        ASSERT_TRUE(closed);
        const auto all = rows();
        // The minimum applies on this path too: half a second leaves no row, 90 seconds leaves one
        // that ends now.
        ASSERT_EQ(all.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(all[0].endedAt, clock->wallNow());
        }
    }
}

TEST_F(UsageSamplerTest, LockedScreenEndsTheRowAndOpensNone)
{
    bool locked = false;
    // Captured by reference, so the test can lock and unlock the screen between samples.
    sampler->isSuspendedByScreenLock = [&] { return locked; };
    ASSERT_TRUE(sample("a"));
    clock->advance(60);
    locked = true;
    // The sample succeeds although it opens nothing: it ends "a" at 9:01 and leaves no current
    // row.
    ASSERT_TRUE(sample("b"));
    EXPECT_FALSE(sampler->openInterval());
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].endedAt, utc(9, 1));
    clock->advance(60);
    locked = false;
    // The same desktop as in the sample taken while locked, yet it must open a row, from 9:02. The
    // locked minute belongs to no row.
    ASSERT_TRUE(sample("b"));
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[1].startedAt, utc(9, 2));
}

TEST_F(UsageSamplerTest, BeatTouchesOnlyTheCurrentRow)
{
    // With no row open a heartbeat succeeds and writes no row.
    ASSERT_TRUE(sampler->beat());
    EXPECT_TRUE(rows().empty());
    ASSERT_TRUE(sample("a"));
    clock->advance(60);
    ASSERT_TRUE(sample("b"));
    clock->advance(60);
    ASSERT_TRUE(sampler->beat());
    const auto all = rows();
    ASSERT_EQ(all.size(), 2u);
    // "a" was closed at 9:01, before the only heartbeat that had a row to touch, so it has none.
    EXPECT_FALSE(all[0].lastHeartbeat);
    EXPECT_EQ(all[1].lastHeartbeat, utc(9, 2));
}

TEST_F(UsageSamplerTest, ACrashedRunEndsAtItsLastHeartbeatAndNoSecondCountsTwice)
{
    // A run begins at 9:00 on "a", moves to "b" at 9:00:30 and beats every minute from its
    // start, until it is killed; the next run starts on "c" and goes on for ten minutes.
    struct Case {
        const char *name;
        int killedAt;               // seconds after 9:00
        int restartedAt;
        std::optional<int> bEndsAt; // none when "b" is dropped
    };
    // Recovery closes "b" at its last heartbeat. Killed at 179 seconds, it last beat at 120 and
    // loses 59 seconds; killed at 90, it ends at 60. Killed at 47, it was opened at 30 and had not
    // beaten yet, so no time is known for it and the row is dropped.
    for (const Case &c : {Case{"killed just after a heartbeat", 121, 125, 120},
                          Case{"killed just before the next heartbeat", 179, 190, 120},
                          Case{"restarted sooner than the next heartbeat", 90, 91, 60},
                          Case{"restarted before the first heartbeat", 47, 48, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store->write([](SQLite::Database &db) { db.exec("DELETE FROM intervals"); }));
        clock->setWallNow(utc(9));
        // Nothing closes this sampler before the next one starts, so its last row stays open in
        // the store, as after a kill.
        UsageSampler crashed(*store, clock);
        ASSERT_TRUE(crashed.update(input("a"), false));
        // Second 30 switches to "b" and the later ones are heartbeats. The loop stops at the first
        // second past the kill.
        for (int second : {30, 60, 120, 180}) {
            if (second > c.killedAt)
                break;
            clock->setWallNow(utc(9).addSecs(second));
            ASSERT_TRUE(second == 30 ? crashed.update(input("b"), false) : crashed.beat());
        }
        const QDateTime restart = utc(9).addSecs(c.restartedAt);
        clock->setWallNow(restart);
        UsageSampler next(*store, clock);
        // Recovery comes before the first sample: it has to end the row left behind, not the one
        // this run is about to open.
        ASSERT_TRUE(next.recoverOpenIntervals());
        ASSERT_TRUE(next.update(input("c"), false));
        clock->advance(600);

        const auto all = rows();
        ASSERT_EQ(all.size(), c.bEndsAt ? 3u : 2u);
        // "a" was ended by the switch to "b", so recovery must leave its end at 9:00:30.
        EXPECT_EQ(all[0].endedAt, utc(9, 0, 30));
        if (c.bEndsAt) {
            EXPECT_EQ(all[1].endedAt, utc(9).addSecs(*c.bEndsAt));
        }
        EXPECT_EQ(all.back().startedAt, restart);
        for (size_t i = 1; i < all.size(); ++i)
            EXPECT_LE(all[i - 1].endedAt, all[i].startedAt) << "rows " << i - 1 << " and " << i << " overlap";
        // The report counts what was known: "a" and "b" up to the heartbeat, and "c".
        const auto usage = store->usage(utc(8), utc(10), false);
        ASSERT_TRUE(usage);
        double total = 0;
        for (const UsageRow &row : *usage)
            total += row.total();
        // "a" and "b" touch, so together they last as long as the end of "b" in seconds after
        // 9:00; "c" adds its 600. A heartbeat at 120 gives 720 in all, and a dropped "b" leaves
        // the 30 seconds of "a", 630 in all.
        EXPECT_DOUBLE_EQ(total, c.bEndsAt.value_or(30) + 600);
    }
}

TEST_F(UsageSamplerTest, ASessionOfACrashedRunEndsAtItsLastHeartbeat)
{
    // Ended by the next start, or, when that start could not write, by Stop in that run.
    for (const auto &[name, end] : std::vector<std::pair<const char *, std::function<bool(UsageSampler &)>>>{
             {"at the next start", [](UsageSampler &next) { return bool(next.recoverOpenIntervals()); }},
             {"by Stop", [](UsageSampler &next) { return bool(next.stopSession()); }},
         }) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(store->write([](SQLite::Database &db) { db.exec("DELETE FROM intervals; DELETE FROM sessions"); }));
        clock->setWallNow(utc(9));
        UsageSampler crashed(*store, clock);
        ASSERT_TRUE(crashed.update(input("a"), false));
        clock->advance(10);
        // Starting the session at 9:00:10 also moves the open row under it, so the crash leaves
        // both a running session and a tagged row.
        ASSERT_TRUE(crashed.startSession(QStringLiteral("Focus")));
        clock->setWallNow(utc(9, 1));
        ASSERT_TRUE(crashed.beat());
        clock->setWallNow(utc(9, 2));
        ASSERT_TRUE(crashed.beat());
        clock->setWallNow(utc(9, 2, 50));

        UsageSampler next(*store, clock);
        // stopSession() has to reach a session this sampler did not start and finds only in the
        // store.
        ASSERT_TRUE(end(next));
        ASSERT_TRUE(next.update(input("b"), false));
        const auto sessions = store->sessions();
        ASSERT_TRUE(sessions);
        ASSERT_EQ(sessions->size(), 1u);
        EXPECT_EQ(sessions->front().state, TrackingSession::ended);
        // The last heartbeat came at 9:02. The 50 seconds up to the crash are unknown and not
        // counted.
        EXPECT_EQ(sessions->front().endedAt, utc(9, 2));
        EXPECT_FALSE(next.activeSessionId());
        // The row of the new run must not inherit the session that was just ended.
        EXPECT_FALSE(next.openInterval()->sessionId);
    }
}

TEST_F(UsageSamplerTest, SleepEndsTheRowAndWakeOpensANewOne)
{
    ASSERT_TRUE(sample("a", true));
    clock->advance(120);
    ASSERT_TRUE(sampler->systemWillSleep());
    EXPECT_FALSE(sampler->openInterval());
    clock->advance(8 * 3600);
    // Waking takes no sample of its own: the new row repeats the desktop and idle flag from before
    // sleep and starts at 17:02, eight hours after the old one ended.
    ASSERT_TRUE(sampler->systemDidWake());
    const auto all = rows();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].endedAt, utc(9, 2));
    EXPECT_EQ(all[1].startedAt, utc(17, 2));
    EXPECT_EQ(all[1].spaceKey, QStringLiteral("a"));
    EXPECT_TRUE(all[1].isIdle);
    EXPECT_FALSE(all[1].endedAt);
    // Time asleep counts nowhere.
    clock->advance(600);
    // Two minutes before sleep and ten after waking give 720 seconds; the range ends at the
    // present moment, 17:12.
    auto usage = store->usage(utc(0), utc(17, 12), false);
    ASSERT_TRUE(usage);
    ASSERT_EQ(usage->size(), 1u);
    EXPECT_DOUBLE_EQ(usage->front().total(), 120 + 600);
}

TEST_F(UsageSamplerTest, WakeAfterASampleOrAfterTrackingStoppedOpensNothingMore)
{
    ASSERT_TRUE(sample("a"));
    clock->advance(60);
    ASSERT_TRUE(sampler->systemWillSleep());
    clock->advance(600);
    // This sample arrives before the notice of waking and already opens a row. systemDidWake()
    // must then leave "b" alone instead of bringing "a" back.
    ASSERT_TRUE(sample("b"));
    ASSERT_TRUE(sampler->systemDidWake());
    EXPECT_EQ(rows().size(), 2u);
    EXPECT_EQ(sampler->openInterval()->spaceKey, QStringLiteral("b"));

    clock->advance(60);
    ASSERT_TRUE(sampler->systemWillSleep());
    // Suspending after sleep means tracking has stopped, so waking must not reopen what sleep
    // ended.
    ASSERT_TRUE(sampler->suspend());
    ASSERT_TRUE(sampler->systemDidWake());
    EXPECT_FALSE(sampler->openInterval());
}

TEST_F(UsageSamplerTest, StartingASessionEndsTheOldOneAndMovesTheRowUnderTheNewOne)
{
    ASSERT_TRUE(sample("a"));
    clock->advance(60);
    auto first = sampler->startSession(QStringLiteral("First"));
    ASSERT_TRUE(first);
    // 36 characters is the length of a UUID with its hyphens and without braces; the letters are
    // capitals.
    EXPECT_EQ(first->id.size(), 36);
    EXPECT_EQ(first->id, first->id.toUpper());
    clock->advance(60);
    auto second = sampler->startSession(QStringLiteral("Second"));
    ASSERT_TRUE(second);
    EXPECT_EQ(sampler->activeSessionId(), second->id);

    auto sessions = store->sessions();
    ASSERT_TRUE(sessions);
    ASSERT_EQ(sessions->size(), 2u);
    // Sessions come newest first, so the older one is at index 1.
    const TrackingSession &old = (*sessions)[1];
    EXPECT_EQ(old.id, first->id);
    EXPECT_EQ(old.state, TrackingSession::ended);
    EXPECT_EQ(old.endedAt, utc(9, 2));
    EXPECT_EQ((*sessions)[0].state, TrackingSession::running);

    // The row without session between the two lived no time and is gone.
    const auto all = rows();
    // "a" is split in three: without session from 9:00 to 9:01, under the first until 9:02, then
    // open under the second.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_FALSE(all[0].sessionId);
    EXPECT_EQ(all[1].sessionId, first->id);
    EXPECT_EQ(all[2].sessionId, second->id);
    EXPECT_FALSE(all[2].endedAt);
}

TEST_F(UsageSamplerTest, PausedSessionStillTagsNewRows)
{
    auto session = sampler->startSession(QStringLiteral("Focus"));
    ASSERT_TRUE(session);
    // Without a sample so far there is no desktop to record, so starting a session opens no row.
    EXPECT_TRUE(rows().empty());
    ASSERT_TRUE(sample("a"));
    clock->advance(60);
    ASSERT_TRUE(sampler->pauseSession());
    // Pausing ends the open row but keeps the session active, which is why the next sample carries
    // its id while the stored state says paused.
    EXPECT_FALSE(sampler->openInterval());
    ASSERT_TRUE(sample("b"));
    EXPECT_EQ(sampler->openInterval()->sessionId, session->id);
    EXPECT_EQ(store->sessions()->front().state, TrackingSession::paused);
    ASSERT_TRUE(sampler->resumeSession());
    EXPECT_EQ(store->sessions()->front().state, TrackingSession::running);
    ASSERT_TRUE(sampler->stopSession());
    EXPECT_FALSE(sampler->activeSessionId());
    // Stopping does not end tracking: a row stays open, now without a session.
    EXPECT_FALSE(sampler->openInterval()->sessionId);
}

TEST_F(UsageSamplerTest, SessionOperationsWithoutActiveSessionChangeNothing)
{
    // Written straight to the store, so the sampler has no active session although one is marked
    // as running. Pausing, resuming and suspending succeed without touching it.
    ASSERT_TRUE(store->upsertSession(
        TrackingSession{QStringLiteral("OLD"), QStringLiteral("Left running"), utc(8), {}, 0, TrackingSession::running}));
    ASSERT_TRUE(sampler->pauseSession());
    ASSERT_TRUE(sampler->resumeSession());
    ASSERT_TRUE(sampler->suspend());
    EXPECT_EQ(store->sessions()->front().state, TrackingSession::running);
    EXPECT_FALSE(store->sessions()->front().endedAt);
}

TEST_F(UsageSamplerTest, FailedInsertLeavesNoCurrentRowAndTheNextSampleRetries)
{
    // The trigger makes each insert into intervals fail, while updates and deletes still work.
    // Being temporary it belongs to this connection, so it has to be made and dropped through the
    // same store.
    ASSERT_TRUE(store->write([](SQLite::Database &db) {
        db.exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON intervals BEGIN SELECT RAISE(ABORT, 'full'); END");
    }));
    EXPECT_FALSE(sampler->update(input(QStringLiteral("a")), false));
    EXPECT_FALSE(sampler->openInterval());
    ASSERT_TRUE(store->write([](SQLite::Database &db) { db.exec("DROP TRIGGER temp.refuse"); }));
    // The same sample as the refused one. Had the sampler remembered that one as current, this
    // would count as unchanged and write no row.
    ASSERT_TRUE(sample("a"));
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(UsageSamplerTest, AHeartbeatOutlivesTheProgramWithoutWaitingForTheDisk)
{
    ASSERT_TRUE(sampler->update(input(QStringLiteral("a")), false));
    clock->advance(600);
    ASSERT_TRUE(sampler->beat());
    const QString log = folder.filePath(QStringLiteral("tracking.sqlite-wal"));
    // A log that still has content shows that the heartbeat was written there and not yet carried
    // over into the database file.
    EXPECT_GT(QFileInfo(log).size(), 0) << "a heartbeat waited to fold the log into the database";

    // The program dies here: a new run finds the database and its log as they stand.
    QTemporaryDir after;
    ASSERT_TRUE(after.isValid());
    // Both files are needed, since the latest writes may exist only in the log. SQLite builds the
    // log's index anew when the copy is opened.
    for (const char *name : {"tracking.sqlite", "tracking.sqlite-wal"})
        ASSERT_TRUE(QFile::copy(folder.filePath(QString::fromLatin1(name)), after.filePath(QString::fromLatin1(name))));
    auto reopened = TrackingStore::open(after.filePath(QStringLiteral("tracking.sqlite")), clock);
    ASSERT_TRUE(reopened);
    clock->advance(3600);
    ASSERT_TRUE(UsageSampler(**reopened, clock).recoverOpenIntervals());
    auto all = (*reopened)->intervals(utc(0, 0, 0, 0, 1, 1, 2000), utc(0, 0, 0, 0, 1, 1, 2100));
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 1u);
    // Recovery runs at 10:10, but the row ends at the heartbeat of 9:10.
    EXPECT_EQ((*all)[0].endedAt, utc(9, 10));
}

TEST_F(UsageSamplerTest, SleepAndSuspendLeaveEveryRowInTheDatabaseItself)
{
    const QString log = folder.filePath(QStringLiteral("tracking.sqlite-wal"));
    for (const auto &[moment, call] : std::vector<std::pair<const char *, std::function<bool()>>>{
             {"sleep", [&] { return bool(sampler->systemWillSleep()); }},
             {"suspend", [&] { return bool(sampler->suspend()); }},
         }) {
        SCOPED_TRACE(moment);
        clock->advance(60);
        ASSERT_TRUE(sampler->update(input(QString::fromLatin1(moment)), false));
        // Makes sure the log holds something first, so that its size of zero below is the work of
        // the call under test.
        ASSERT_GT(QFileInfo(log).size(), 0);
        clock->advance(60);
        ASSERT_TRUE(call());
        // A length of zero means the log was carried over into the database and cut off, not
        // merely copied.
        EXPECT_EQ(QFileInfo(log).size(), 0);
    }
}

TEST_F(UsageSamplerTest, ARefusedNewRowStillEndsTheRowBeforeAndTheNextChangeWorks)
{
    struct Case {
        const char *name;
        double lived;
        bool kept;
    };
    // Ending the old row must survive the refusal of the new one. After 30 seconds "a" stays with
    // its end written; after half a second it is deleted, and the refused insert must not bring it
    // back.
    for (const Case &c : {Case{"a row long enough", 30.0, true}, Case{"a row too short", 0.5, false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store->write([](SQLite::Database &db) { db.exec("DELETE FROM intervals"); }));
        ASSERT_TRUE(sample("a"));
        clock->setWallNow(clock->wallNow().addMSecs(qint64(c.lived * 1000)));
        // Taken before the clock moves on: "a" has to end at the failed switch, not when "c"
        // succeeds 30 seconds later.
        const QDateTime switched = clock->wallNow();
        ASSERT_TRUE(store->write([](SQLite::Database &db) {
            db.exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON intervals BEGIN SELECT RAISE(ABORT, 'full'); END");
        }));
        EXPECT_FALSE(sampler->update(input(QStringLiteral("b")), false));
        EXPECT_FALSE(sampler->openInterval());
        auto all = rows();
        ASSERT_EQ(all.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(all[0].spaceKey, QStringLiteral("a"));
            EXPECT_EQ(all[0].endedAt, switched);
        }
        ASSERT_TRUE(store->write([](SQLite::Database &db) { db.exec("DROP TRIGGER temp.refuse"); }));
        clock->advance(30);
        ASSERT_TRUE(sample("c"));
        clock->advance(30);
        ASSERT_TRUE(sample("d"));
        all = rows();
        // "c" and "d" are there in both cases, and "a" only where it lived long enough.
        ASSERT_EQ(all.size(), c.kept ? 3u : 2u);
        EXPECT_EQ(all[all.size() - 2].spaceKey, QStringLiteral("c"));
        EXPECT_EQ(all[all.size() - 2].endedAt, clock->wallNow());
        EXPECT_EQ(all.back().spaceKey, QStringLiteral("d"));
        EXPECT_FALSE(all.back().endedAt);
        // Closes "d", so that the next case starts without a current row before the table is
        // emptied.
        ASSERT_TRUE(sampler->suspend());
    }
}

TEST_F(UsageSamplerTest, ASampleOrBeatWithNothingToWriteTellsNoWrite)
{
    ASSERT_TRUE(store->write([](SQLite::Database &db) {
        db.exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON intervals BEGIN SELECT RAISE(ABORT, 'full'); END");
    }));
    int writes = 0;
    // Set after the trigger is in place, so the count starts with the sampler's own work.
    store->onWritten = [&](const QString &, const QString &) { ++writes; };
    // No interval could be opened: the heartbeat has none to touch.
    EXPECT_FALSE(sampler->update(input("a"), false));
    // The refused sample accounts for one call, and the heartbeat after it must add none.
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(sampler->beat());
    EXPECT_EQ(writes, 1);
    ASSERT_TRUE(store->write([](SQLite::Database &db) { db.exec("DROP TRIGGER temp.refuse"); }));
    // Clears the count, so that dropping the trigger cannot weigh in it. Of the two equal samples
    // below only the first may write.
    writes = 0;
    ASSERT_TRUE(sample("a"));
    ASSERT_TRUE(sample("a"));
    EXPECT_EQ(writes, 1) << "an unchanged sample wrote";
}
