#pragma once

#include "core/tracking/Interval.h"
#include "core/common/Clock.h"
#include "core/common/StoredFile.h"
#include "core/tracking/TrackingError.h"
#include "core/tracking/TrackingSession.h"
#include "core/tracking/UsageRow.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QString>
#include <expected>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace vorlune {

// The single owner of tracking.sqlite. Every operation runs on one connection, one at a
// time, as one transaction: it takes effect whole or, when it fails, not at all.
class TrackingStore {
public:
    // The identifiers of the schema's migrations, in the order they are applied.
    static inline const char *const migrationV1 = "v1";
    static inline const char *const migrationV2 = "v2-lastHeartbeat";
    // Indexes only: a file that has them still opens in a version without them.
    static inline const char *const migrationV3 = "v3-rangeIndexes";

    // $XDG_DATA_HOME/Vorlune/tracking.sqlite
    static QString defaultUrl();

    // Creates the folder and the file when needed and brings the schema up to date.
    static std::expected<std::unique_ptr<TrackingStore>, TrackingError>
    open(const QString &path, std::shared_ptr<Clock> clock = nullptr);
    // A private database that vanishes with the store; the same migrations apply.
    // What openOrSetAside found: a store (absent when tracking stays off) and
    // what the user is told about the file.
    struct Opened {
        std::unique_ptr<TrackingStore> store;
        std::optional<storedfile::Problem> problem;
    };
    // Like open(), but a file that is no tracking database of this shape is set
    // aside (with its log and journal) and a new one started, so the next start
    // works too; a link, folder or a file that cannot be opened now, at the path
    // or at its log's, is left alone.
    static Opened openOrSetAside(const QString &path, std::shared_ptr<Clock> clock = nullptr);

    static std::expected<std::unique_ptr<TrackingStore>, TrackingError>
    openInMemory(std::shared_ptr<Clock> clock = nullptr);

    ~TrackingStore();
    TrackingStore(const TrackingStore &) = delete;
    TrackingStore &operator=(const TrackingStore &) = delete;

    const QString &url() const { return m_url; }

    // Writes every column (an absent id lets the database choose one) and returns the
    // record with the id of its row.
    std::expected<Interval, TrackingError> insert(const Interval &interval);
    // How the interval before a new one ends: closed at `at` when it was long
    // enough to count, else dropped.
    struct Ending {
        qint64 intervalId = 0;
        std::optional<QDateTime> at;
    };
    // Ends `previous` and writes `interval` in one transaction: a crash keeps both or neither.
    std::expected<Interval, TrackingError> insert(const Interval &interval, const Ending &previous);
    // Drops an interval too short to count.
    std::expected<void, TrackingError> drop(qint64 intervalId);
    // Ends the interval only while it is open.
    std::expected<void, TrackingError> close(qint64 intervalId, const QDateTime &at);
    // Records a heartbeat only while the interval is open.
    std::expected<void, TrackingError> touch(qint64 intervalId, const QDateTime &at);
    // Ends what runs that did not quit left open, for the run that began at `restart`, in one
    // transaction. Each open interval ends at its last heartbeat, the last moment that run is
    // known to have been there; one without a heartbeat, or that would last less than
    // `minimumSeconds`, is dropped. Each session left running or paused ends as
    // endSessionsLeftOpen() ends it. Nothing ends after `restart`, so no second is counted twice.
    std::expected<void, TrackingError> closeOpenIntervalsAtLastHeartbeat(const QDateTime &restart,
                                                                         double minimumSeconds);
    // Ends every open interval at `at`, or drops it when it would last less than
    // `minimumSeconds`, in one transaction: for an end whose main thread is held, on any thread.
    std::expected<void, TrackingError> closeOpenIntervals(const QDateTime &at, double minimumSeconds);
    // Ends every session still running or paused but `keep`, at the last moment one of its
    // intervals is known to have been in use (at its start when it has none), never after
    // `notAfter`: a session is running in one run only.
    std::expected<void, TrackingError> endSessionsLeftOpen(const QDateTime &notAfter,
                                                           const std::optional<QString> &keep = std::nullopt);
    std::expected<void, TrackingError> closeAllOpen(const QDateTime &at);
    std::expected<void, TrackingError> upsertSession(const TrackingSession &session);
    std::expected<void, TrackingError> renameSpace(const QString &key, const QString &name);
    // Open intervals and those that ended exactly at `date` stay.
    std::expected<void, TrackingError> deleteAllOlderThan(const QDateTime &date);

    // The latest-started open interval.
    std::expected<std::optional<Interval>, TrackingError> openInterval();
    // Every interval that overlaps [from, to), oldest start first.
    std::expected<std::vector<Interval>, TrackingError> intervals(const QDateTime &from, const QDateTime &to);
    // Newest start first.
    std::expected<std::vector<TrackingSession>, TrackingError> sessions();
    // The `count` newest, newest start first.
    std::expected<std::vector<TrackingSession>, TrackingError> recentSessions(int count);
    std::expected<std::optional<TrackingSession>, TrackingError> session(const QString &id);
    // The time report of [from, to), largest total first; open intervals run until now.
    std::expected<std::vector<UsageRow>, TrackingError> usage(const QDateTime &from, const QDateTime &to,
                                                              bool byApp,
                                                              const std::optional<QString> &sessionId = {});

    // Visits every interval that overlaps [from, to), in no set order, without building
    // records; the texts live until the callback returns. Only the rows near the range are
    // read, whatever the length of the history.
    std::expected<void, TrackingError> scanIntervals(const QDateTime &from, const QDateTime &to,
                                                     const std::function<void(const UsageSample &)> &visit);
    // The store's clock, which measures open intervals in reports.
    QDateTime now() const { return m_clock->wallNow(); }

    // Makes everything written so far survive a power cut: folds the write-ahead
    // log into the database, syncs it and empties the log. For sleep, suspend and
    // quit; a store in memory has nothing to do.
    std::expected<void, TrackingError> flush();
    // Closes the connection for good, at quit, once a running operation is done; every
    // later one fails. The file's last connection gone, SQLite folds the write-ahead
    // log into it and removes the log and its index.
    void closeDatabase();

    // Runs `body` as one write transaction on the store's connection, for the few
    // statements that belong to the store's users. Exceptions of SQLiteCpp become errors.
    std::expected<void, TrackingError> write(const std::function<void(SQLite::Database &)> &body);

    // Called after every write (each change, a flush), on the thread that wrote, with
    // the database's path: `reason` is empty when it was written. An operation that
    // had nothing to write tells nothing.
    std::function<void(const QString &path, const QString &reason)> onWritten;

private:
    // Every table and column the statements use is there.
    std::expected<void, TrackingError> checkShape();
    TrackingStore(QString url, const std::string &path, std::shared_ptr<Clock> clock);
    static std::expected<std::unique_ptr<TrackingStore>, TrackingError>
    openAt(QString url, const std::string &path, std::shared_ptr<Clock> clock);
    std::expected<void, TrackingError> migrate();
    std::expected<void, TrackingError> transaction(bool writes, const std::function<void(SQLite::Database &)> &body);
    // One statement in a write transaction, its values bound by `bindValues`.
    std::expected<void, TrackingError> execute(const char *sql, const std::function<void(SQLite::Statement &)> &bindValues);
    // The statement of `sql`, compiled at its first use and kept for the store's
    // life (each desktop switch writes): reset, its values unbound. Only inside a transaction.
    SQLite::Statement &prepared(const char *sql);
    void releaseStatements();
    void told(const std::expected<void, TrackingError> &outcome) const;
    void insertRow(Interval &interval);
    void end(const Ending &ending);
    // Ends each open interval at what `endOf` makes of its last heartbeat, or drops it
    // when shorter than `minimumSeconds`, after `before`, in one transaction.
    std::expected<void, TrackingError>
    endOpenIntervals(double minimumSeconds, const std::function<void(SQLite::Database &)> &before,
                     const std::function<std::optional<QDateTime>(std::optional<QDateTime> heartbeat)> &endOf);
    void endSessions(SQLite::Database &db, const QDateTime &notAfter, const std::optional<QString> &keep);

    QString m_url;
    std::shared_ptr<Clock> m_clock;
    std::mutex m_mutex;
    // Absent once closed.
    std::optional<SQLite::Database> m_db;
    // After the connection: the statements are finalised before it closes.
    std::map<const char *, std::unique_ptr<SQLite::Statement>> m_statements;
};

} // namespace vorlune
