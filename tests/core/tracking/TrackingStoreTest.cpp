/*
 * Checks TrackingStore against real SQLite files in temporary folders, from its schema, migrations
 * and queries to its handling of damaged files, logs and shutdown. Tests that use the fixture get
 * a store opened on a fresh file with a manual clock; tests that need a particular file on disk
 * before the first open prepare it themselves. Results are read back through the store's own
 * methods, through the sqlite3 command line program or through a separate SQLite connection. The
 * last two see just what the store has committed, so they also show that a write really reached
 * the disk. The sqlite3 program must be on the search path for the tests that call it.
 */
#include "core/tracking/TrackingStore.h"

#include "TrackingTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>
#include <algorithm>
#include <gtest/gtest.h>

using namespace vorlune;
using fake::utc;

namespace {

// Returns the program's output untrimmed, so callers comparing .schema output must include the
// final newline. The checks are EXPECT rather than ASSERT because gtest's fatal assertions work
// only in functions returning void; after a failure the caller still receives whatever was
// printed.
QString runSqlite3(const QString &path, const QString &command)
{
    QProcess process;
    // The path and the command are passed as separate arguments with no shell between them, so
    // spaces and quotes in the SQL need no escaping.
    process.start(QStringLiteral("sqlite3"), {path, command});
    EXPECT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Builds an interval with its required fields set. Leaving out the end makes it an open one, and
// the id stays unset because the store assigns it on insert. The name follows from the key, so "b"
// becomes "Name of b", which the rename test relies on.
Interval interval(const QString &key, QDateTime start, std::optional<QDateTime> end = std::nullopt)
{
    Interval i;
    i.spaceKey = key;
    i.spaceName = QStringLiteral("Name of ") + key;
    i.displayUuid = QStringLiteral("Main");
    i.startedAt = std::move(start);
    i.endedAt = std::move(end);
    return i;
}

// Gives each test its own folder, clock and open store, so ids start at 1 in every test and no
// rows carry over.
class TrackingStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the store
        // without checking the pointer.
        ASSERT_TRUE(folder.isValid());
        // The Vorlune folder does not exist yet in the new temporary folder, so a successful open
        // also shows that the store creates missing parent folders.
        path = folder.filePath(QStringLiteral("Vorlune/tracking.sqlite"));
        auto opened = TrackingStore::open(path, clock);
        ASSERT_TRUE(opened) << opened.error().description().toStdString();
        store = std::move(*opened);
    }

    // Runs in another process while the store is still open, so it reads committed rows only.
    // Trimming removes the newline the program prints after the last row.
    QString query(const QString &sql) { return runSqlite3(path, sql).trimmed(); }

    // Members are destroyed in reverse order: the store, declared last, closes its database before
    // the folder deletes the files underneath it.
    QTemporaryDir folder;
    QString path;
    std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>(utc(12));
    std::unique_ptr<TrackingStore> store;
};

} // namespace

TEST_F(TrackingStoreTest, FreshFileHasExactlyTheSchemaAndEveryMigration)
{
    // Compares the text SQLite keeps for each object, so even a change of spacing or column order
    // in a CREATE statement fails here. SQLite adds sqlite_sequence itself for the AUTOINCREMENT
    // column of intervals.
    EXPECT_EQ(runSqlite3(path, QStringLiteral(".schema")).toStdString(),
              "CREATE TABLE schema_migrations (identifier TEXT NOT NULL PRIMARY KEY);\n"
              "CREATE TABLE sessions (id TEXT NOT NULL PRIMARY KEY, name TEXT NOT NULL, startedAt DATETIME NOT NULL, "
              "endedAt DATETIME, pausedSeconds DOUBLE NOT NULL DEFAULT 0, state TEXT NOT NULL);\n"
              "CREATE TABLE intervals (id INTEGER PRIMARY KEY AUTOINCREMENT, sessionID TEXT REFERENCES sessions(id) "
              "ON DELETE SET NULL, spaceKey TEXT NOT NULL, spaceName TEXT NOT NULL, displayUUID TEXT NOT NULL, "
              "appBundleID TEXT, appName TEXT, startedAt DATETIME NOT NULL, endedAt DATETIME, isIdle BOOLEAN NOT NULL "
              "DEFAULT 0, lastHeartbeat DATETIME);\n"
              "CREATE TABLE sqlite_sequence(name,seq);\n"
              "CREATE INDEX intervals_startedAt ON intervals(startedAt);\n"
              "CREATE INDEX intervals_spaceKey ON intervals(spaceKey);\n"
              "CREATE INDEX intervals_sessionID ON intervals(sessionID);\n"
              "CREATE INDEX intervals_endedAt ON intervals(endedAt);\n"
              "CREATE INDEX sessions_startedAt ON sessions(startedAt);\n");
    // Ordering by rowid gives the order of insertion, so this checks the sequence in which the
    // migrations were recorded as well as their names.
    EXPECT_EQ(query(QStringLiteral("SELECT identifier FROM schema_migrations ORDER BY rowid")),
              QStringLiteral("v1\nv2-lastHeartbeat\nv3-rangeIndexes"));
}

TEST_F(TrackingStoreTest, ReopeningChangesNothing)
{
    ASSERT_TRUE(store->insert(interval(QStringLiteral("a"), utc(9), utc(10))));
    // The dump holds the schema, the migration records and the rows, so a migration run twice or a
    // rewritten row would show as a difference.
    const QString before = runSqlite3(path, QStringLiteral(".dump"));
    store.reset();
    auto reopened = TrackingStore::open(path, clock);
    ASSERT_TRUE(reopened);
    // Resets the unique_ptr inside the result, not the result itself, so the second store is
    // closed before the dump is taken.
    reopened->reset();
    EXPECT_EQ(runSqlite3(path, QStringLiteral(".dump")), before);
}

TEST(TrackingStoreMigrationTest, FileWithOnlyTheFirstMigrationGainsTheOthersAndKeepsItsRows)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tracking.sqlite"));
    {
        // A file as the first release of the schema left it.
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Compared with the current schema, this one lacks the lastHeartbeat column and the
        // indexes on intervals.endedAt and sessions.startedAt. Only v1 is recorded, so opening the
        // file has to run the two later migrations. The enclosing block closes this connection
        // before the store opens the file.
        db.exec("CREATE TABLE schema_migrations (identifier TEXT NOT NULL PRIMARY KEY);"
                "CREATE TABLE sessions (id TEXT NOT NULL PRIMARY KEY, name TEXT NOT NULL, startedAt DATETIME NOT "
                "NULL, endedAt DATETIME, pausedSeconds DOUBLE NOT NULL DEFAULT 0, state TEXT NOT NULL);"
                "CREATE TABLE intervals (id INTEGER PRIMARY KEY AUTOINCREMENT, sessionID TEXT REFERENCES "
                "sessions(id) ON DELETE SET NULL, spaceKey TEXT NOT NULL, spaceName TEXT NOT NULL, displayUUID TEXT "
                "NOT NULL, appBundleID TEXT, appName TEXT, startedAt DATETIME NOT NULL, endedAt DATETIME, isIdle "
                "BOOLEAN NOT NULL DEFAULT 0);"
                "CREATE INDEX intervals_startedAt ON intervals(startedAt);"
                "CREATE INDEX intervals_spaceKey ON intervals(spaceKey);"
                "CREATE INDEX intervals_sessionID ON intervals(sessionID);"
                "INSERT INTO schema_migrations VALUES ('v1');"
                "INSERT INTO intervals (spaceKey, spaceName, displayUUID, startedAt, endedAt, isIdle) VALUES "
                "('k', 'Mail', 'Main', '2025-03-04 09:00:00.000', '2025-03-04 10:00:00.000', 1);");
    }
    auto store = TrackingStore::open(path);
    ASSERT_TRUE(store) << store.error().description().toStdString();
    auto rows = (*store)->intervals(utc(0), utc(23));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    // The row written as text at 09:00:00.000 must read back as utc(9), on the day 2025-03-04 that
    // the helper uses. The id is 1 because it is the first row of the table.
    Interval expected = interval(QStringLiteral("k"), utc(9), utc(10));
    expected.id = 1;
    expected.spaceName = QStringLiteral("Mail");
    expected.isIdle = true;
    EXPECT_EQ(rows->front(), expected);
    EXPECT_EQ(runSqlite3(path, QStringLiteral("SELECT identifier FROM schema_migrations ORDER BY rowid")).trimmed(),
              QStringLiteral("v1\nv2-lastHeartbeat\nv3-rangeIndexes"));
    // Rows older than the column get NULL, not a made-up heartbeat. Asking SQLite directly tells
    // NULL apart from an empty text.
    EXPECT_EQ(runSqlite3(path, QStringLiteral("SELECT lastHeartbeat IS NULL FROM intervals")).trimmed(),
              QStringLiteral("1"));
}

// Plain open reports a file it cannot read and does not move it; setting a file aside is left to
// openOrSetAside, tested further down.
TEST(TrackingStoreMigrationTest, FileThatIsNoDatabaseFailsAndIsLeftAlone)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tracking.sqlite"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray junk(4096, 'x');
    file.write(junk);
    file.close();
    auto store = TrackingStore::open(path);
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error().kind(), TrackingError::Kind::database);
    EXPECT_FALSE(store.error().description().isEmpty());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The comparison covers all 4096 bytes, so a header written before the failure would be
    // noticed.
    EXPECT_EQ(file.readAll(), junk);
}

// The sqlite3 program cannot reach a database in memory, so the schema is checked through an
// insert that needs the intervals table and its id column.
TEST(TrackingStoreMigrationTest, InMemoryStoreHasTheSameSchema)
{
    auto store = TrackingStore::openInMemory();
    ASSERT_TRUE(store);
    EXPECT_EQ((*store)->url(), QStringLiteral(":memory:"));
    auto inserted = (*store)->insert(interval(QStringLiteral("a"), utc(9)));
    ASSERT_TRUE(inserted);
    EXPECT_EQ(inserted->id, 1);
}

TEST_F(TrackingStoreTest, InsertRoundTripsEveryFieldAndIdsAreNeverReused)
{
    // The 250 milliseconds in the start check that times keep their fractions; the quotes and the
    // accented letter below check that text is stored unchanged.
    Interval full = interval(QStringLiteral("primary:6F1C"), utc(9, 15, 2, 250), utc(9, 30));
    full.appBundleId = QStringLiteral("org.example.Mail");
    full.appName = QStringLiteral("Mail, \"quoted\" \u00e9");
    full.isIdle = true;
    full.lastHeartbeat = utc(9, 29);
    auto first = store->insert(full);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, 1);
    // The insert returns a copy that carries the new id and leaves the caller's interval without
    // one.
    EXPECT_FALSE(full.id);
    auto read = store->intervals(utc(0), utc(23));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ(read->front(), *first);
    EXPECT_EQ(query(QStringLiteral("SELECT startedAt FROM intervals")), QStringLiteral("2025-03-04 09:15:02.250"));

    // With the table emptied, SQLite would give id 1 again if the column were a plain INTEGER
    // PRIMARY KEY. AUTOINCREMENT remembers the highest id ever used, so the next one is 2.
    ASSERT_TRUE(store->write([](SQLite::Database &db) { db.exec("DELETE FROM intervals"); }));
    auto second = store->insert(full);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id, 2);
}

// SQLite by default enforces foreign keys only on connections that switch them on, so the refusal
// shows that the store's connection does.
TEST_F(TrackingStoreTest, IntervalNamingAnUnknownSessionIsRefused)
{
    Interval orphan = interval(QStringLiteral("a"), utc(9));
    orphan.sessionId = QStringLiteral("no-such-session");
    auto inserted = store->insert(orphan);
    ASSERT_FALSE(inserted);
    EXPECT_EQ(inserted.error().kind(), TrackingError::Kind::database);
    EXPECT_TRUE(inserted.error().description().contains(QStringLiteral("FOREIGN KEY"))) << inserted.error().description().toStdString();
    EXPECT_EQ(query(QStringLiteral("SELECT count(*) FROM intervals")), QStringLiteral("0"));
}

TEST_F(TrackingStoreTest, DeletingASessionLeavesItsIntervalsWithoutSession)
{
    const TrackingSession session{QStringLiteral("S1"), QStringLiteral("Focus"), utc(9), {}, 0, TrackingSession::running};
    ASSERT_TRUE(store->upsertSession(session));
    Interval tagged = interval(QStringLiteral("a"), utc(9), utc(10));
    tagged.sessionId = session.id;
    ASSERT_TRUE(store->insert(tagged));
    // The ON DELETE SET NULL clause clears sessionID in the same statement; the interval row
    // itself must survive.
    ASSERT_TRUE(store->write([](SQLite::Database &db) { db.exec("DELETE FROM sessions"); }));
    auto read = store->intervals(utc(0), utc(23));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1u);
    EXPECT_FALSE(read->front().sessionId);
}

TEST_F(TrackingStoreTest, CloseAndTouchOnlyChangeOpenIntervals)
{
    // The arrow binds before the star: it reaches through the result to the inserted interval, and
    // the star then takes the value out of its optional id.
    const qint64 open = *store->insert(interval(QStringLiteral("a"), utc(9)))->id;
    const qint64 closed = *store->insert(interval(QStringLiteral("b"), utc(9), utc(10)))->id;
    ASSERT_TRUE(store->touch(open, utc(9, 30)));
    // Touching a closed interval succeeds but changes nothing, so callers get no error for it.
    ASSERT_TRUE(store->touch(closed, utc(9, 30)));
    ASSERT_TRUE(store->close(open, utc(11)));
    // A second close must not move the end: it stays at 11:00 although 12:00 is passed here.
    ASSERT_TRUE(store->close(open, utc(12)));
    ASSERT_TRUE(store->close(closed, utc(12)));
    // An id that does not exist counts as success too, since no row matches.
    ASSERT_TRUE(store->close(999, utc(12)));
    auto read = store->intervals(utc(0), utc(23));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2u);
    // Both rows start at 9:00, so these index checks rely on the store returning equal starts in
    // the order of insertion.
    EXPECT_EQ((*read)[0].endedAt, utc(11));
    EXPECT_EQ((*read)[0].lastHeartbeat, utc(9, 30));
    EXPECT_EQ((*read)[1].endedAt, utc(10));
    EXPECT_FALSE((*read)[1].lastHeartbeat);
}

// After a crash an open interval ends at its last heartbeat, capped at the time of the restart,
// and is removed if that leaves it shorter than the given number of seconds. Intervals that were
// already closed keep their end.
TEST_F(TrackingStoreTest, RecoveryEndsOpenIntervalsAtTheirHeartbeatAndNeverAfterTheRestart)
{
    // A fatal assertion in this lambda leaves the lambda only, and the test itself goes on.
    const auto beating = [&](const char *key, QDateTime start, QDateTime heartbeat) {
        const qint64 id = *store->insert(interval(QString::fromLatin1(key), std::move(start)))->id;
        ASSERT_TRUE(store->touch(id, heartbeat));
    };
    beating("a", utc(9), utc(9, 41, 7, 500));
    // Without a heartbeat there is no known time of use beyond the start, so this row is expected
    // to disappear.
    ASSERT_TRUE(store->insert(interval(QStringLiteral("none"), utc(10, 0, 0, 750))));
    ASSERT_TRUE(store->insert(interval(QStringLiteral("closed"), utc(8), utc(8, 30))));
    // Its heartbeat came 0.4 seconds after the start, below the minimum of 1.0 passed to the
    // recovery, so the row is dropped.
    beating("short", utc(11), utc(11, 0, 0, 400));
    // The heartbeat at 12:30 lies after the restart at 12:00, so the end becomes 12:00.
    beating("clock set back", utc(11, 30), utc(12, 30));
    ASSERT_TRUE(store->closeOpenIntervalsAtLastHeartbeat(utc(12), 1.0));
    // Three of the five rows remain: "none" and "short" are gone.
    EXPECT_EQ(query(QStringLiteral("SELECT spaceKey || ' ' || endedAt FROM intervals ORDER BY id")),
              QStringLiteral("a 2025-03-04 09:41:07.500\nclosed 2025-03-04 08:30:00.000\n"
                             "clock set back 2025-03-04 12:00:00.000"));
    // An infinite minimum is refused even though no open interval is left to judge.
    EXPECT_FALSE(store->closeOpenIntervalsAtLastHeartbeat(utc(12), std::numeric_limits<double>::infinity()));
}

// A session left open ends at the latest end or heartbeat among its intervals, never later than
// the restart, and at its own start if it has no intervals.
TEST_F(TrackingStoreTest, SessionsLeftOpenEndWhenTheirIntervalsWereLastKnownInUse)
{
    struct Case {
        const char *name;
        QString state;
        std::vector<Interval> intervals; // with their heartbeat
        QDateTime endedAt;
    };
    const auto tagged = [](QDateTime start, std::optional<QDateTime> end, std::optional<QDateTime> heartbeat = {}) {
        Interval i = interval(QStringLiteral("k"), std::move(start), std::move(end));
        i.lastHeartbeat = std::move(heartbeat);
        return i;
    };
    // In the first case one interval ended at 9:10 and the next was still open with a heartbeat at
    // 9:20, so the session ends at 9:20. In the last, the heartbeat of 12:30 is cut back to the
    // restart at 12:00.
    const std::vector<Case> cases{
        {"running at the crash", TrackingSession::running,
         {tagged(utc(9), utc(9, 10)), tagged(utc(9, 10), {}, utc(9, 20))}, utc(9, 20)},
        {"paused", TrackingSession::paused, {tagged(utc(8), utc(8, 5))}, utc(8, 5)},
        {"never tracked", TrackingSession::running, {}, utc(7)},
        {"heartbeat after the restart", TrackingSession::running, {tagged(utc(11), {}, utc(12, 30))}, utc(12)},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        // The position in the table serves as the session id, so the checks below can find each
        // case again.
        const QString id = QString::number(i);
        // A case without intervals starts at 7:00, which is also its expected end.
        const QDateTime start = c.intervals.empty() ? utc(7) : c.intervals.front().startedAt;
        ASSERT_TRUE(store->upsertSession(TrackingSession{id, QString::fromLatin1(c.name), start, {}, 0, c.state}));
        // Copied on purpose, as the cases are const and the session id has to be added before
        // inserting. The session must already exist, or the foreign key would refuse the row.
        for (Interval tag : c.intervals) {
            tag.sessionId = id;
            ASSERT_TRUE(store->insert(tag));
        }
    }
    const TrackingSession done{QStringLiteral("done"), QStringLiteral("Done"), utc(6), utc(6, 30), 0,
                               TrackingSession::ended};
    ASSERT_TRUE(store->upsertSession(done));
    const TrackingSession kept{QStringLiteral("kept"), QStringLiteral("Kept"), utc(11), {}, 0, TrackingSession::running};
    ASSERT_TRUE(store->upsertSession(kept));

    // The intervals without an end are still open here, so their heartbeats must count without the
    // interval recovery having run first. The id passed second names the session that stays
    // running.
    ASSERT_TRUE(store->endSessionsLeftOpen(utc(12), kept.id));
    const auto sessions = store->sessions();
    ASSERT_TRUE(sessions);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Searches by the id member, since the order in which sessions are returned does not
        // matter here.
        const auto found = std::ranges::find(*sessions, QString::number(i), &TrackingSession::id);
        ASSERT_NE(found, sessions->end());
        EXPECT_EQ(found->state, TrackingSession::ended);
        EXPECT_EQ(found->endedAt, cases[i].endedAt);
    }
    // These two searches compare whole records, so any changed field of the ended or the kept
    // session would make them fail.
    EXPECT_NE(std::ranges::find(*sessions, done), sessions->end());
    EXPECT_NE(std::ranges::find(*sessions, kept), sessions->end());
}

TEST_F(TrackingStoreTest, CloseAllOpenRenameAndDeleteOlderThan)
{
    ASSERT_TRUE(store->insert(interval(QStringLiteral("a"), utc(9), utc(10))));
    ASSERT_TRUE(store->insert(interval(QStringLiteral("a"), utc(10), utc(11))));
    ASSERT_TRUE(store->insert(interval(QStringLiteral("b"), utc(11))));
    ASSERT_TRUE(store->renameSpace(QStringLiteral("a"), QStringLiteral("Work")));
    // The row that ended at 10:00 is deleted, while the one that ended exactly at the limit of
    // 11:00 stays. The open interval has no end and stays as well.
    ASSERT_TRUE(store->deleteAllOlderThan(utc(11)));
    // The surviving row shows the new name, and "b" keeps its own, so the rename went by key.
    EXPECT_EQ(query(QStringLiteral("SELECT spaceName || ' ' || ifnull(endedAt, '-') FROM intervals ORDER BY id")),
              QStringLiteral("Work 2025-03-04 11:00:00.000\nName of b -"));
    ASSERT_TRUE(store->closeAllOpen(utc(13)));
    EXPECT_EQ(query(QStringLiteral("SELECT count(*) FROM intervals WHERE endedAt IS NULL")), QStringLiteral("0"));
}

// The bounds are exclusive for touching intervals: one that ends exactly at the start of the
// range, or starts exactly at its end, is left out. An open interval has no end and so reaches
// into any range that ends after its start.
TEST_F(TrackingStoreTest, RangeQueryReturnsOverlappingIntervalsOldestFirst)
{
    ASSERT_TRUE(store->insert(interval(QStringLiteral("endsAtFrom"), utc(8), utc(10))));
    ASSERT_TRUE(store->insert(interval(QStringLiteral("startsAtTo"), utc(12), utc(13))));
    ASSERT_TRUE(store->insert(interval(QStringLiteral("inside"), utc(11), utc(11, 30))));
    ASSERT_TRUE(store->insert(interval(QStringLiteral("openBefore"), utc(7))));
    auto read = store->intervals(utc(10), utc(12));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2u);
    // Inserted last but started at 7:00, so it comes before the one from 11:00: the order is by
    // start, not by id.
    EXPECT_EQ((*read)[0].spaceKey, QStringLiteral("openBefore"));
    EXPECT_EQ((*read)[1].spaceKey, QStringLiteral("inside"));
}

// Compares the store's query with a plain calculation over the same list in memory, so a faster
// query cannot silently lose rows at either end of the history.
TEST_F(TrackingStoreTest, RangeQueryOfALongHistoryReturnsTheOverlappingIntervalsFromEitherEnd)
{
    const QDateTime now = utc(12);
    const std::vector<Interval> history = fake::longHistory(5000, now);
    fake::insertAll(*store, history);
    const QDateTime first = history.front().startedAt;
    const std::pair<QDateTime, QDateTime> ranges[] = {
        {now.addDays(-1), now},                       // near the end
        {first.addDays(-1), first.addDays(3)},        // near the beginning
        {now.addDays(-400), now.addDays(-370)},       // in between
        {now.addSecs(1800), now.addSecs(7200)},       // after now: the interval of a clock set back
        {first.addDays(-30), first.addDays(-20)},     // before anything
    };
    for (const auto &[from, to] : ranges) {
        SCOPED_TRACE(from.toString(Qt::ISODate).toStdString());
        std::vector<std::pair<QString, QDateTime>> expected;
        for (const Interval &interval : fake::overlapping(history, from, to))
            expected.emplace_back(interval.spaceName, interval.startedAt);
        // The sort is stable, so intervals with equal starts keep their order in the history, and
        // the store has to return them in that order too.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto &a, const auto &b) { return a.second < b.second; });
        const auto read = store->intervals(from, to);
        ASSERT_TRUE(read);
        std::vector<std::pair<QString, QDateTime>> got;
        for (const Interval &interval : *read)
            got.emplace_back(interval.spaceName, interval.startedAt);
        EXPECT_EQ(got, expected);
    }
}

// Guards the cost of the queries, not their results: a full scan of the table would read far more
// than a tenth of the pages and fail.
TEST_F(TrackingStoreTest, AMonthOfALongHistoryReadsOnlyThePagesNearIt)
{
    const QDateTime now = utc(12);
    fake::insertAll(*store, fake::longHistory(20000, now));
    // The flush moves the rows from the log into the main file. The new store then starts with an
    // empty page cache, so each page it needs counts as a miss.
    ASSERT_TRUE(store->flush());
    store.reset();
    store = TrackingStore::open(path, clock).value();
    // Pages read from the file into the store's cache, counted from zero.
    const auto pagesRead = [&](bool reset) {
        int read = 0, highest = 0;
        EXPECT_TRUE(store->write([&](SQLite::Database &db) {
            // A cache miss is a page SQLite had to fetch from storage. The last argument sets the
            // counter to zero after reading it, and the "highest" value is required by the call
            // but unused.
            sqlite3_db_status(db.getHandle(), SQLITE_DBSTATUS_CACHE_MISS, &read, &highest, reset ? 1 : 0);
        }));
        return read;
    };
    const int pages = query(QStringLiteral("PRAGMA page_count")).toInt();
    // Clears the misses that opening the database caused, so that just the query is measured.
    pagesRead(true);
    ASSERT_TRUE(store->usage(now.addDays(-30), now, true));
    const int month = pagesRead(false);
    // The limit grows with the file: for 3000 pages the query must read fewer than 300.
    EXPECT_LT(month, pages / 10) << "of " << pages;
    // The start's recovery of intervals left open reads no more.
    pagesRead(true);
    ASSERT_TRUE(store->closeOpenIntervalsAtLastHeartbeat(now, 1.0));
    EXPECT_LT(pagesRead(false), pages / 10) << "of " << pages;
}

TEST_F(TrackingStoreTest, OpenIntervalIsTheLatestStarted)
{
    // The outer result tells whether the read worked, the inner optional whether an open interval
    // exists. An empty table is a successful read of nothing.
    EXPECT_EQ(store->openInterval().value(), std::nullopt);
    ASSERT_TRUE(store->insert(interval(QStringLiteral("early"), utc(9))));
    ASSERT_TRUE(store->insert(interval(QStringLiteral("late"), utc(10))));
    // Starts later than "late" but is already closed, so it must not be chosen.
    ASSERT_TRUE(store->insert(interval(QStringLiteral("closed"), utc(11), utc(12))));
    auto open = store->openInterval();
    ASSERT_TRUE(open && *open);
    EXPECT_EQ((*open)->spaceKey, QStringLiteral("late"));
}

TEST_F(TrackingStoreTest, UpsertInsertsThenReplacesAndSessionsComeNewestFirst)
{
    EXPECT_TRUE(store->sessions().value().empty());
    TrackingSession older{QStringLiteral("A"), QStringLiteral("Older"), utc(8), {}, 0, TrackingSession::running};
    TrackingSession newer{QStringLiteral("B"), QStringLiteral("Newer"), utc(9), {}, 0, TrackingSession::running};
    ASSERT_TRUE(store->upsertSession(older));
    ASSERT_TRUE(store->upsertSession(newer));
    // The same id is written again with a new state and end, which must replace the row instead of
    // adding a third.
    older.state = TrackingSession::paused;
    older.endedAt = utc(10);
    ASSERT_TRUE(store->upsertSession(older));
    auto sessions = store->sessions();
    ASSERT_TRUE(sessions);
    // Session B, started at 9:00, comes first although A was written last, so the order follows
    // the start and not the latest write.
    EXPECT_EQ(*sessions, (std::vector<TrackingSession>{newer, older}));
}

TEST_F(TrackingStoreTest, TheNewestSessionsAndOneByItsIdAreReadAlone)
{
    std::vector<TrackingSession> all;
    for (int i = 0; i < 12; ++i) {
        all.push_back({QStringLiteral("S%1").arg(i), QStringLiteral("Session %1").arg(i), utc(i), {}, 0,
                       TrackingSession::ended});
        ASSERT_TRUE(store->upsertSession(all.back()));
    }
    const auto recent = store->recentSessions(10);
    ASSERT_TRUE(recent);
    // Sessions S0 to S11 start at hours 0 to 11, so the newest ten are S11 down to S2, the first
    // ten read backwards.
    EXPECT_EQ(*recent, std::vector<TrackingSession>(all.rbegin(), all.rbegin() + 10));
    // A limit of zero means no sessions, not an unlimited number.
    EXPECT_EQ(store->recentSessions(0).value(), std::vector<TrackingSession>{});
    EXPECT_EQ(store->session(QStringLiteral("S3")).value(), all[3]);
    // An unknown id is a successful read with an empty value, not an error.
    EXPECT_EQ(store->session(QStringLiteral("none")).value(), std::nullopt);
}

// SQLite accepts any text in a DATETIME column, so a malformed time is found only on reading. The
// whole read then fails instead of skipping the row.
TEST_F(TrackingStoreTest, RowThatDoesNotFitItsRecordFailsTheRead)
{
    ASSERT_TRUE(store->write([](SQLite::Database &db) {
        db.exec("INSERT INTO intervals (spaceKey, spaceName, displayUUID, startedAt) "
                "VALUES ('k', 'n', 'Main', '2025-03-04T09:00')");
    }));
    // The far upper bound matters: compared as text, the "T" in the malformed time sorts after the
    // space of the stored format, so a bound on the same day would filter the row out before it is
    // parsed.
    auto read = store->intervals(utc(0), QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), TrackingError::Kind::unreadableRow);
}

// The second insert repeats the primary key and throws inside the callback. The write turns this
// into a failed result and rolls back the first insert with it.
TEST_F(TrackingStoreTest, FailedWriteLeavesNothingBehind)
{
    auto failed = store->write([](SQLite::Database &db) {
        db.exec("INSERT INTO sessions (id, name, startedAt, state) VALUES ('x', 'n', '2025-03-04 09:00:00.000', 'running')");
        db.exec("INSERT INTO sessions (id, name, startedAt, state) VALUES ('x', 'n', '2025-03-04 09:00:00.000', 'running')");
    });
    ASSERT_FALSE(failed);
    EXPECT_EQ(query(QStringLiteral("SELECT count(*) FROM sessions")), QStringLiteral("0"));
}

TEST(TrackingStoreFolderTest, FolderThatCannotBeCreatedIsReported)
{
    QTemporaryDir folder;
    // A regular file stands where a folder is needed, so the path below it cannot be created.
    QFile blocker(folder.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto store = TrackingStore::open(folder.filePath(QStringLiteral("file/Vorlune/tracking.sqlite")));
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error().kind(), TrackingError::Kind::folder);
}

// Runs the same recovery for two kinds of damage: bytes that are no database, and a valid database
// whose tables do not fit. In both, the old file must be kept under another name and a usable
// store returned together with the problem.
TEST(TrackingStoreRecoveryTest, AFileThatIsNoTrackingDatabaseIsSetAsideAndTrackingGoesOn)
{
    QTemporaryDir folder;
    const auto clock = std::make_shared<fake::ManualClock>(utc(12));
    const QString path = folder.filePath(QStringLiteral("tracking.sqlite"));
    for (const auto &[damage, write] : std::vector<std::pair<const char *, std::function<void()>>>{
             {"not a database",
              [&] {
                  QFile file(path);
                  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                  file.write(QByteArray(4096, 'x'));
              }},
             {"another shape",
              [&] {
                  SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
                  // Two migrations are recorded as done, yet the sessions table and most columns
                  // of intervals are absent, so the records alone would make this file look nearly
                  // up to date.
                  db.exec("CREATE TABLE schema_migrations (identifier TEXT NOT NULL PRIMARY KEY);"
                          "INSERT INTO schema_migrations VALUES ('v1'), ('v2-lastHeartbeat');"
                          "CREATE TABLE intervals (id INTEGER PRIMARY KEY, spaceKey TEXT);");
              }},
         }) {
        SCOPED_TRACE(damage);
        // Clears everything the previous case left, including the file it set aside, and makes the
        // folder again for this one.
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        write();
        // Created after the damage function has returned, so no connection is open that could
        // remove or replace it.
        QFile log(path + QStringLiteral("-wal"));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(QByteArray(64, 'y'));
        log.close();
        auto opened = TrackingStore::openOrSetAside(path, clock);
        ASSERT_TRUE(opened.store);
        ASSERT_TRUE(opened.problem);
        ASSERT_TRUE(opened.problem->keptAt);
        EXPECT_TRUE(QFileInfo::exists(*opened.problem->keptAt));
        // The log found beside it is not played into the new database.
        QFile newLog(path + QStringLiteral("-wal"));
        // Passes if there is no log at all or if the new one does not contain the planted bytes,
        // as the new store may have created a log of its own.
        EXPECT_FALSE(newLog.open(QIODevice::ReadOnly) && newLog.readAll().contains(QByteArray(64, 'y')));
        EXPECT_TRUE(opened.store->insert(interval(QStringLiteral("k"), utc(9), utc(10))));
        // Releases the first store so that the next open works on a closed file, as after a real
        // restart.
        opened.store.reset();
        // The next start finds a sound file and says nothing.
        auto again = TrackingStore::openOrSetAside(path, clock);
        EXPECT_TRUE(again.store);
        EXPECT_EQ(again.problem, std::nullopt);
    }
}

TEST(TrackingStoreRecoveryTest, ALongHistoryIsUsedWhateverItsSize)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tracking.sqlite"));
    // The temporary store is destroyed at the end of this statement, so the database is closed
    // before the file is resized.
    ASSERT_TRUE(TrackingStore::open(path).value()->insert(interval(QStringLiteral("k"), utc(9), utc(10))));
    // Far larger than any other stored file may be (sparse: it takes no room on the disk).
    constexpr qint64 large = 200 * 1024 * 1024;
    {
        QFile file(path);
        // ReadWrite keeps the existing contents; WriteOnly alone would empty the file.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(large));
    }
    auto opened = TrackingStore::openOrSetAside(path);
    ASSERT_TRUE(opened.store);
    EXPECT_EQ(opened.problem, std::nullopt);
    ASSERT_TRUE(opened.store->insert(interval(QStringLiteral("k"), utc(10), utc(11))));
    ASSERT_TRUE(opened.store->flush());
    // One row from before the resize and one from after it show that the old history is still in
    // use.
    EXPECT_EQ(opened.store->intervals(utc(0), utc(23)).value().size(), 2u);
    // A fresh database put in its place would be far smaller, so the size shows that the file was
    // not replaced.
    EXPECT_GE(QFileInfo(path).size(), large);
}

TEST(TrackingStoreRecoveryTest, AFolderOrLinkInPlaceOfTheFileIsLeftAloneAndTrackingIsOff)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tracking.sqlite"));
    // Makes a folder at the very path where the database file belongs.
    ASSERT_TRUE(QDir().mkpath(path));
    auto opened = TrackingStore::openOrSetAside(path);
    // Unlike a damaged file, a folder is not set aside: there is no store, and the folder must
    // still be there afterwards.
    EXPECT_FALSE(opened.store);
    ASSERT_TRUE(opened.problem);
    EXPECT_EQ(opened.problem->reason, "it is a folder");
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST_F(TrackingStoreTest, WritesGoToALogThatAFlushFoldsIntoTheDatabase)
{
    // The journal mode is stored in the database file, so another connection reports it too.
    EXPECT_EQ(query(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    ASSERT_TRUE(store->insert(interval(QStringLiteral("k"), utc(9), utc(10))));
    const QFileInfo log(path + QStringLiteral("-wal"));
    EXPECT_GT(log.size(), 0);
    ASSERT_TRUE(store->flush());
    // A new QFileInfo is needed because the earlier object may still hold the size it cached. A
    // missing log also has size 0 and would pass.
    EXPECT_EQ(QFileInfo(log.filePath()).size(), 0);
    // The rows are in the database file itself, read without the log.
    SQLite::Database copy(path.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(copy.execAndGet("SELECT count(*) FROM intervals").getInt(), 1);
    // A database in memory has no log file to fold in, and flushing it must still succeed.
    EXPECT_TRUE(TrackingStore::openInMemory().value()->flush());
}

TEST_F(TrackingStoreTest, ClosedItLeavesNoLogNorIndexAndRefusesWhatFollows)
{
    ASSERT_TRUE(store->insert(interval(QStringLiteral("k"), utc(9), utc(10))));
    // A statement kept for the next switch is open on the connection too.
    ASSERT_TRUE(store->insert(interval(QStringLiteral("m"), utc(10), std::nullopt)));
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
    // SQLite removes both companion files when the last connection closes properly. A prepared
    // statement left open would keep the connection alive and the files in place.
    store->closeDatabase();
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-shm")));
    SQLite::Database copy(path.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(copy.execAndGet("SELECT count(*) FROM intervals").getInt(), 2);
    // The store object still exists after closing, and each call must report failure rather than
    // open the file again.
    EXPECT_FALSE(store->insert(interval(QStringLiteral("n"), utc(11), utc(12))));
    EXPECT_FALSE(store->intervals(utc(0), utc(23)));
    EXPECT_FALSE(store->flush());
}

TEST_F(TrackingStoreTest, ANewFileIsTheOwnersAlone)
{
    // QFile reports the rights of the owner and of the current user separately, so both are masked
    // out. Whatever is left would be a right for the group, for others or to execute, and must be
    // empty.
    EXPECT_EQ(QFileInfo(path).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());
}

TEST(TrackingStoreRecoveryTest, ALogLeftWithoutItsDatabaseIsNotPlayedIntoANewOne)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tracking.sqlite"));
    {
        // Another database's log, still holding its rows when its file was removed.
        const QString other = folder.filePath(QStringLiteral("other.sqlite"));
        SQLite::Database db(other.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Switching off the automatic checkpoint keeps the rows in the log. The log has to be
        // copied while this connection is open, since closing it would fold the rows in and delete
        // the log.
        db.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; CREATE TABLE strangers (x);"
                "INSERT INTO strangers VALUES (1);");
        ASSERT_TRUE(QFile::copy(other + QStringLiteral("-wal"), path + QStringLiteral("-wal")));
    }
    auto store = TrackingStore::open(path);
    ASSERT_TRUE(store) << store.error().description().toStdString();
    store->reset();
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    // Had SQLite replayed the log found beside the new file, the foreign table would appear here.
    EXPECT_FALSE(db.tableExists("strangers"));
    EXPECT_TRUE(db.tableExists("intervals"));
}

// Tries each of the three companion names as a link and as a folder, six combinations in all, each
// in its own folder with a sound database.
TEST(TrackingStoreRecoveryTest, ALinkOrFolderInPlaceOfTheLogIsLeftAloneAndTrackingIsOff)
{
    for (const char *companion : {"-wal", "-shm", "-journal"}) {
        for (const bool link : {true, false}) {
            SCOPED_TRACE(std::string(companion) + (link ? " link" : " folder"));
            QTemporaryDir folder;
            const QString path = folder.filePath(QStringLiteral("tracking.sqlite"));
            // The result is a temporary, so the store closes again at once and leaves the database
            // file for the next open to find.
            ASSERT_TRUE(TrackingStore::open(path));
            const QString file = path + QLatin1String(companion);
            const QString target = folder.filePath(QStringLiteral("precious"));
            if (link) {
                QFile precious(target);
                ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
                precious.write("precious");
                precious.close();
                ASSERT_TRUE(QFile::link(target, file));
            } else {
                ASSERT_TRUE(QDir().mkpath(file));
            }
            auto opened = TrackingStore::openOrSetAside(path);
            EXPECT_FALSE(opened.store);
            ASSERT_TRUE(opened.problem);
            // The problem names the companion that stands in the way, not the database.
            EXPECT_EQ(opened.problem->path, file);
            EXPECT_EQ(opened.problem->reason, link ? QStringLiteral("it is a symbolic link, which Vorlune does not follow")
                                                   : QStringLiteral("it is a folder"));
            // Nothing was moved, and the database stays where it was.
            EXPECT_EQ(opened.problem->keptAt, std::nullopt);
            EXPECT_TRUE(QFileInfo::exists(path));
            if (link) {
                QFile precious(target);
                ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
                // Opening the log through the link would have let SQLite write into this file, so
                // its contents must be unchanged.
                EXPECT_EQ(precious.readAll(), "precious");
            }
        }
    }
}

// The second argument of insert names the interval before: with a time it is ended there, without
// one it is deleted. Both happen in the transaction that adds the new row, so neither change can
// be stored without the other.
TEST_F(TrackingStoreTest, ANewIntervalEndsOrDropsTheOneBeforeInTheSameCommit)
{
    const qint64 a = *store->insert(interval(QStringLiteral("a"), utc(9)))->id;
    const auto b = store->insert(interval(QStringLiteral("b"), utc(10)), {a, utc(10)});
    ASSERT_TRUE(b);
    // Interval b lasted from 10:00:00.000 to 10:00:00.500 and is dropped rather than ended, which
    // leaves a closed and c open.
    const auto c = store->insert(interval(QStringLiteral("c"), utc(10, 0, 0, 500)), {*b->id, std::nullopt});
    ASSERT_TRUE(c);
    // Another connection, as after a crash before any flush, finds every commit.
    EXPECT_EQ(query(QStringLiteral("SELECT spaceKey, endedAt IS NOT NULL FROM intervals ORDER BY id")),
              QStringLiteral("a|1\nc|0"));

    // A refused new row takes the end of the one before back with it.
    ASSERT_TRUE(store->write([](SQLite::Database &db) {
        // A temporary trigger belongs to the connection that creates it, so it is set up through
        // the store's own connection and never enters the file. It makes every insert fail while
        // other statements still work.
        db.exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON intervals BEGIN SELECT RAISE(ABORT, 'full'); END");
    }));
    EXPECT_FALSE(store->insert(interval(QStringLiteral("d"), utc(11)), {*c->id, utc(11)}));
    ASSERT_TRUE(store->write([](SQLite::Database &db) { db.exec("DROP TRIGGER temp.refuse"); }));
    const auto open = store->openInterval();
    ASSERT_TRUE(open && *open);
    // The update that ended c was rolled back with the refused insert, so c is still the open
    // interval.
    EXPECT_EQ((*open)->spaceKey, QStringLiteral("c"));
    // The same call succeeds once the trigger is gone, so the failed attempt left the store
    // usable.
    ASSERT_TRUE(store->insert(interval(QStringLiteral("d"), utc(11)), {*c->id, utc(11)}));
    auto read = store->intervals(utc(0), utc(23));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 3u);
    EXPECT_EQ((*read)[0].endedAt, utc(10));
    EXPECT_EQ((*read)[1].endedAt, utc(11));
    EXPECT_EQ((*read)[2].spaceKey, QStringLiteral("d"));
    EXPECT_FALSE((*read)[2].endedAt);
}

TEST_F(TrackingStoreTest, EveryWriteIsToldWithTheDatabasesPathAndReadsAreNot)
{
    ASSERT_TRUE(store->write([](SQLite::Database &db) {
        // Refuses only rows with the key "full", so one test can see both a good and a failed
        // insert. It is created before the callback is set, so this write is not among those
        // recorded.
        db.exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON intervals WHEN NEW.spaceKey = 'full' "
                "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    }));
    QStringList told;
    // Each entry is the path, a bar and the reason, and an empty reason means the write succeeded.
    store->onWritten = [&](const QString &written, const QString &reason) { told << written + u'|' + reason; };
    ASSERT_TRUE(store->insert(interval(QStringLiteral("a"), utc(9))));
    EXPECT_FALSE(store->insert(interval(QStringLiteral("full"), utc(10))));
    ASSERT_TRUE(store->intervals(utc(0), utc(23)));
    ASSERT_TRUE(store->sessions());
    ASSERT_TRUE(store->flush());
    // Three entries in order: the insert, the refused insert with SQLite's message, and the flush.
    // The two reads between them add none.
    EXPECT_EQ(told, (QStringList{path + u'|', path + QStringLiteral("|database or disk is full"), path + u'|'}));
}
