#include "core/tracking/TrackingStore.h"

#include "core/common/Clock.h"
#include "core/tracking/TrackingDate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlune {

namespace {

// Thrown inside a transaction when a row does not fit its record; rolls the transaction back.
struct RowError {
    QString detail;
};

constexpr const char *migrationsTable = "schema_migrations";
constexpr const char *closeSql = "UPDATE intervals SET endedAt = ? WHERE id = ? AND endedAt IS NULL";

// The files SQLite keeps next to the database: the write-ahead log and its
// shared index, and the rollback journal of a run before the log was used.
constexpr const char *companions[] = {"-wal", "-shm", "-journal"};

bool absent(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT;
}

// A new database, readable by its owner only; SQLite gives its log the same
// permissions. A log or journal found without its database stayed behind a file
// removed by hand: played into the new one, it would damage it.
void prepareNewFile(const QString &path)
{
    if (!absent(path))
        return;
    for (const char *companion : companions) {
        const QString file = path + QLatin1String(companion);
        if (!absent(file) && storedfile::refusal(file).isEmpty())
            QFile::remove(file);
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd >= 0)
        ::close(fd);
}

constexpr const char *v1Sql =
    "CREATE TABLE sessions (id TEXT NOT NULL PRIMARY KEY, name TEXT NOT NULL, startedAt DATETIME NOT NULL, "
    "endedAt DATETIME, pausedSeconds DOUBLE NOT NULL DEFAULT 0, state TEXT NOT NULL);"
    "CREATE TABLE intervals (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "sessionID TEXT REFERENCES sessions(id) ON DELETE SET NULL, spaceKey TEXT NOT NULL, "
    "spaceName TEXT NOT NULL, displayUUID TEXT NOT NULL, appBundleID TEXT, appName TEXT, "
    "startedAt DATETIME NOT NULL, endedAt DATETIME, isIdle BOOLEAN NOT NULL DEFAULT 0);"
    "CREATE INDEX intervals_startedAt ON intervals(startedAt);"
    "CREATE INDEX intervals_spaceKey ON intervals(spaceKey);"
    "CREATE INDEX intervals_sessionID ON intervals(sessionID);";

constexpr const char *v2Sql = "ALTER TABLE intervals ADD COLUMN lastHeartbeat DATETIME;";

// The ends of intervals, for a range near the end of a long history and for the
// intervals still open; the sessions by start, for the newest few.
constexpr const char *v3Sql = "CREATE INDEX IF NOT EXISTS intervals_endedAt ON intervals(endedAt);"
                              "CREATE INDEX IF NOT EXISTS sessions_startedAt ON sessions(startedAt);";

constexpr const char *intervalColumns =
    "id, sessionID, spaceKey, spaceName, displayUUID, appBundleID, appName, startedAt, endedAt, isIdle, "
    "lastHeartbeat";

// Every interval that overlaps a range, ?1 its end and ?2 its start: started before its
// end, and open or ended after its start. One index bounds the read on one side: the
// starts read the history from its beginning up to the range, the ends from the range
// to the history's end. A unary + keeps SQLite from taking the other index for a term.
std::string rangeQuery(bool fromTheEnd)
{
    const std::string select = std::string("SELECT ") + intervalColumns + " FROM intervals WHERE ";
    if (fromTheEnd)
        return select + "endedAt > ?2 AND +startedAt < ?1 UNION ALL " + select + "endedAt IS NULL AND +startedAt < ?1";
    return select + "startedAt < ?1 AND (+endedAt IS NULL OR +endedAt > ?2)";
}

constexpr const char *sessionColumns = "id, name, startedAt, endedAt, pausedSeconds, state";

std::string utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

std::string dateText(const QDateTime &date)
{
    const QByteArray bytes = TrackingDate::text(date);
    return std::string(bytes.constData(), size_t(bytes.size()));
}

void bind(SQLite::Statement &statement, int index, const QString &value)
{
    statement.bind(index, utf8(value));
}

void bind(SQLite::Statement &statement, int index, const QDateTime &value)
{
    statement.bind(index, dateText(value));
}

void bind(SQLite::Statement &statement, int index, qint64 value)
{
    statement.bind(index, static_cast<int64_t>(value));
}

template <typename T>
void bind(SQLite::Statement &statement, int index, const std::optional<T> &value)
{
    if (value)
        bind(statement, index, *value);
    else
        statement.bind(index);
}

// A statement through SQLite's own calls, for the reads: the report reads every column of
// every row of its range, and the wrapper's per-column objects cost more than the rest.
class RowReader {
public:
    RowReader(SQLite::Database &db, const std::string &sql) : m_db(db.getHandle())
    {
        const int result = sqlite3_prepare_v2(m_db, sql.c_str(), int(sql.size()), &m_statement, nullptr);
        if (result != SQLITE_OK)
            throw SQLite::Exception(m_db, result);
    }
    ~RowReader() { sqlite3_finalize(m_statement); }
    RowReader(const RowReader &) = delete;
    RowReader &operator=(const RowReader &) = delete;

    void bind(int index, const QDateTime &value) { bindText(index, TrackingDate::text(value)); }
    void bind(int index, const QString &value) { bindText(index, value.toUtf8()); }
    void bind(int index, qint64 value)
    {
        const int result = sqlite3_bind_int64(m_statement, index, value);
        if (result != SQLITE_OK)
            throw SQLite::Exception(m_db, result);
    }

    bool next()
    {
        const int result = sqlite3_step(m_statement);
        if (result == SQLITE_ROW)
            return true;
        if (result == SQLITE_DONE)
            return false;
        throw SQLite::Exception(m_db, result);
    }

    bool isNull(int index) const { return sqlite3_column_type(m_statement, index) == SQLITE_NULL; }
    qint64 integer(int index) const { return sqlite3_column_int64(m_statement, index); }
    // A number that must be there, and a yes-or-no stored as 0 or 1.
    double presentReal(int index) const
    {
        requirePresent(index);
        return sqlite3_column_double(m_statement, index);
    }
    bool flag(int index) const
    {
        requirePresent(index);
        return integer(index) != 0;
    }

    std::optional<QString> optionalText(int index) const
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, index));
        if (!text)
            return std::nullopt;
        return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, index));
    }

    std::optional<std::string_view> optionalView(int index) const
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, index));
        if (!text)
            return std::nullopt;
        return std::string_view(text, size_t(sqlite3_column_bytes(m_statement, index)));
    }

    std::string_view view(int index) const { return present(optionalView(index), index); }
    QString text(int index) const { return present(optionalText(index), index); }

    std::optional<QDateTime> optionalDate(int index) const
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, index));
        if (!text)
            return std::nullopt;
        const std::string_view value(text, size_t(sqlite3_column_bytes(m_statement, index)));
        auto date = TrackingDate::parse(value);
        if (!date)
            throw RowError{columnName(index) + QStringLiteral(" holds \u201C")
                           + QString::fromUtf8(value.data(), qsizetype(value.size())) + QStringLiteral("\u201D")};
        return date;
    }

    QDateTime date(int index) const { return present(optionalDate(index), index); }

    void requirePresent(int index) const
    {
        if (isNull(index))
            throw emptyColumn(index);
    }

private:
    void bindText(int index, const QByteArray &text)
    {
        const int result = sqlite3_bind_text(m_statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        if (result != SQLITE_OK)
            throw SQLite::Exception(m_db, result);
    }

    RowError emptyColumn(int index) const { return RowError{columnName(index) + QStringLiteral(" is empty")}; }

    template <class T>
    T present(std::optional<T> value, int index) const
    {
        if (!value)
            throw emptyColumn(index);
        return std::move(*value);
    }

    QString columnName(int index) const { return QString::fromUtf8(sqlite3_column_name(m_statement, index)); }

    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};

Interval readInterval(const RowReader &row)
{
    Interval interval;
    if (!row.isNull(0))
        interval.id = row.integer(0);
    interval.sessionId = row.optionalText(1);
    interval.spaceKey = row.text(2);
    interval.spaceName = row.text(3);
    interval.displayUuid = row.text(4);
    interval.appBundleId = row.optionalText(5);
    interval.appName = row.optionalText(6);
    interval.startedAt = row.date(7);
    interval.endedAt = row.optionalDate(8);
    interval.isIdle = row.flag(9);
    interval.lastHeartbeat = row.optionalDate(10);
    return interval;
}

TrackingSession readSession(const RowReader &row)
{
    // Braced members are read left to right: a damaged row names its first bad column.
    return TrackingSession{.id = row.text(0),
                           .name = row.text(1),
                           .startedAt = row.date(2),
                           .endedAt = row.optionalDate(3),
                           .pausedSeconds = row.presentReal(4),
                           .state = row.text(5)};
}

// Whether the range lies nearer the end of the history than its beginning, so that
// reading from the end visits fewer rows: time tracked is about as dense all along.
bool nearerTheEnd(SQLite::Database &db, const QDateTime &from, const QDateTime &to)
{
    RowReader reader(db, "SELECT (SELECT MIN(startedAt) FROM intervals), (SELECT MAX(endedAt) FROM intervals)");
    if (!reader.next())
        return true;
    const auto first = reader.optionalView(0);
    const auto last = reader.optionalView(1);
    const auto firstStart = first ? TrackingDate::parse(*first) : std::nullopt;
    const auto lastEnd = last ? TrackingDate::parse(*last) : std::nullopt;
    if (!firstStart || !lastEnd)
        return true;
    return from.msecsTo(*lastEnd) <= firstStart->msecsTo(to);
}

std::vector<Interval> selectIntervals(SQLite::Database &db, const std::string &condition,
                                      const std::function<void(RowReader &)> &bindArguments)
{
    RowReader reader(db, std::string("SELECT ") + intervalColumns + " FROM intervals WHERE " + condition);
    bindArguments(reader);
    std::vector<Interval> result;
    while (reader.next())
        result.push_back(readInterval(reader));
    return result;
}

TrackingError errorOf(const SQLite::Exception &exception)
{
    return TrackingError::database(exception.getErrorCode(), exception.getExtendedErrorCode(),
                                   QString::fromUtf8(exception.what()));
}

TrackingError closedError()
{
    return TrackingError::database(SQLITE_MISUSE, SQLITE_MISUSE, QStringLiteral("the tracking database was closed"));
}

} // namespace

QString TrackingStore::defaultUrl()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Vorlune/tracking.sqlite");
}

TrackingStore::TrackingStore(QString url, const std::string &path, std::shared_ptr<Clock> clock)
    : m_url(std::move(url)),
      m_clock(clock ? std::move(clock) : Clock::system()),
      // The store's own lock serialises every use of the connection, so SQLite's lock per
      // call would only be paid again for every column of every row read.
      m_db(std::in_place, path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX)
{
}

TrackingStore::~TrackingStore() = default;

std::expected<std::unique_ptr<TrackingStore>, TrackingError>
TrackingStore::open(const QString &path, std::shared_ptr<Clock> clock)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return std::unexpected(TrackingError::folder(folder));
    prepareNewFile(path);
    return openAt(path, utf8(QDir::toNativeSeparators(path)), std::move(clock));
}

TrackingStore::Opened TrackingStore::openOrSetAside(const QString &path, std::shared_ptr<Clock> clock)
{
    // SQLite follows no link to the database or its log, and would only fail to
    // open; the user is told which file stands in the way instead.
    if (const storedfile::Failure reason = storedfile::refusal(path); !reason.isEmpty())
        return {nullptr, storedfile::Problem{path, reason, std::nullopt}};
    for (const char *companion : companions) {
        const QString file = path + QLatin1String(companion);
        if (const storedfile::Failure reason = storedfile::refusal(file); !reason.isEmpty())
            return {nullptr, storedfile::Problem{file, reason, std::nullopt}};
    }
    auto opened = open(path, clock);
    if (opened) {
        if (auto shaped = (*opened)->checkShape(); shaped)
            return {std::move(*opened), std::nullopt};
        else
            opened = std::unexpected(shaped.error());
    }
    const TrackingError error = opened.error();
    // Only damage or another shape is set aside; a file that is busy, locked or
    // unreadable now is left for a later start.
    const int code = error.code();
    const bool damaged = error.kind() == TrackingError::Kind::database
        && (code == SQLITE_NOTADB || code == SQLITE_CORRUPT || code == SQLITE_ERROR || code == SQLITE_MISMATCH);
    if (!damaged)
        return {nullptr, storedfile::Problem{path, error.description(), std::nullopt}};
    const auto aside = storedfile::setAside(path, (clock ? clock : Clock::system())->wallNow());
    if (!aside)
        return {nullptr, storedfile::Problem{path, error.description() + QStringLiteral("; could not move it aside: ")
                                                       + aside.error(),
                                             std::nullopt}};
    for (const char *companion : companions) {
        if (!absent(path + QLatin1String(companion)))
            QFile::rename(path + QLatin1String(companion), *aside + QLatin1String(companion));
    }
    auto fresh = open(path, std::move(clock));
    storedfile::Problem problem{path, error.description(), *aside};
    if (!fresh)
        return {nullptr, problem};
    return {std::move(*fresh), problem};
}

std::expected<void, TrackingError> TrackingStore::checkShape()
{
    return transaction(false, [](SQLite::Database &db) {
        SQLite::Statement intervals(db, std::string("SELECT ") + intervalColumns + " FROM intervals LIMIT 0");
        SQLite::Statement sessions(db, "SELECT id, name, startedAt, endedAt, pausedSeconds, state FROM sessions LIMIT 0");
    });
}

std::expected<std::unique_ptr<TrackingStore>, TrackingError>
TrackingStore::openInMemory(std::shared_ptr<Clock> clock)
{
    return openAt(QStringLiteral(":memory:"), ":memory:", std::move(clock));
}

std::expected<std::unique_ptr<TrackingStore>, TrackingError>
TrackingStore::openAt(QString url, const std::string &path, std::shared_ptr<Clock> clock)
{
    std::unique_ptr<TrackingStore> store;
    try {
        store.reset(new TrackingStore(std::move(url), path, std::move(clock)));
        // The schema relies on its one reference being enforced.
        store->m_db->exec("PRAGMA foreign_keys = ON");
        // A report reads only the rows of its range, a month at most from the
        // pane: a few MiB of pages hold it, and the system keeps the file's pages
        // besides. The file is not mapped: a mapped page read once would count in
        // the process's memory for as long as the mapping lives.
        store->m_db->exec("PRAGMA cache_size = -4096");
        store->m_db->exec("PRAGMA mmap_size = 0");
        // Every change of desktop commits. With a write-ahead log a commit appends
        // to the log, where a journal would be created, synced and deleted each
        // time. The system writes the log out within its writeback delay; it is
        // synced when it is folded into the database (flush(), and at least every
        // thousand pages): a power cut may take what the system had not yet
        // written, a crash of the program nothing, and neither damages the file.
        if (path != ":memory:" && store->m_db->execAndGet("PRAGMA journal_mode = WAL").getString() == "wal")
            store->m_db->exec("PRAGMA synchronous = NORMAL");
    } catch (const SQLite::Exception &exception) {
        return std::unexpected(errorOf(exception));
    }
    if (auto migrated = store->migrate(); !migrated)
        return std::unexpected(migrated.error());
    return store;
}

std::expected<void, TrackingError> TrackingStore::migrate()
{
    const std::pair<const char *, const char *> migrations[] = {
        {migrationV1, v1Sql}, {migrationV2, v2Sql}, {migrationV3, v3Sql}};
    auto ready = transaction(true, [](SQLite::Database &db) {
        db.exec(std::string("CREATE TABLE IF NOT EXISTS ") + migrationsTable
                + " (identifier TEXT NOT NULL PRIMARY KEY)");
    });
    if (!ready)
        return ready;
    for (const auto &[identifier, sql] : migrations) {
        auto applied = transaction(true, [&](SQLite::Database &db) {
            SQLite::Statement known(db, std::string("SELECT 1 FROM ") + migrationsTable + " WHERE identifier = ?");
            known.bind(1, identifier);
            if (known.executeStep())
                return;
            db.exec(sql);
            SQLite::Statement record(db, std::string("INSERT INTO ") + migrationsTable + " (identifier) VALUES (?)");
            record.bind(1, identifier);
            record.exec();
        });
        if (!applied)
            return applied;
    }
    return {};
}

std::expected<void, TrackingError> TrackingStore::execute(const char *sql,
                                                          const std::function<void(SQLite::Statement &)> &bindValues)
{
    return transaction(true, [&](SQLite::Database &) {
        SQLite::Statement &statement = prepared(sql);
        bindValues(statement);
        statement.exec();
    });
}

SQLite::Statement &TrackingStore::prepared(const char *sql)
{
    std::unique_ptr<SQLite::Statement> &kept = m_statements[sql];
    if (!kept) {
        kept = std::make_unique<SQLite::Statement>(*m_db, sql);
    } else {
        // A statement a failure left half run starts over; its code is that failure, already told.
        kept->tryReset();
        kept->clearBindings();
    }
    return *kept;
}

std::expected<void, TrackingError> TrackingStore::transaction(bool writes,
                                                              const std::function<void(SQLite::Database &)> &body)
{
    const auto outcome = [&]() -> std::expected<void, TrackingError> {
        std::lock_guard lock(m_mutex);
        if (!m_db)
            return std::unexpected(closedError());
        try {
            SQLite::Transaction transaction(*m_db, writes ? SQLite::TransactionBehavior::IMMEDIATE
                                                          : SQLite::TransactionBehavior::DEFERRED);
            body(*m_db);
            transaction.commit();
        } catch (const SQLite::Exception &exception) {
            releaseStatements();
            return std::unexpected(errorOf(exception));
        } catch (const RowError &error) {
            releaseStatements();
            return std::unexpected(TrackingError::unreadableRow(error.detail));
        }
        return {};
    }();
    if (writes)
        told(outcome);
    return outcome;
}

void TrackingStore::told(const std::expected<void, TrackingError> &outcome) const
{
    // Outside the lock: the one told may read the store.
    if (onWritten)
        onWritten(m_url, outcome ? QString() : outcome.error().description());
}

void TrackingStore::releaseStatements()
{
    // A statement stopped by a failure would keep the log from being folded in until its next use.
    for (auto &[sql, statement] : m_statements)
        statement->tryReset();
}

std::expected<void, TrackingError> TrackingStore::flush()
{
    const auto outcome = [&]() -> std::expected<void, TrackingError> {
        std::lock_guard lock(m_mutex);
        if (!m_db)
            return std::unexpected(closedError());
        try {
            SQLite::Statement checkpoint(*m_db, "PRAGMA wal_checkpoint(TRUNCATE)");
            // One row: whether another connection kept the log from being folded in whole.
            if (checkpoint.executeStep() && checkpoint.getColumn(0).getInt() != 0)
                return std::unexpected(TrackingError::database(SQLITE_BUSY, SQLITE_BUSY,
                                                               QStringLiteral("the log is in use by another program")));
        } catch (const SQLite::Exception &exception) {
            return std::unexpected(errorOf(exception));
        }
        return {};
    }();
    told(outcome);
    return outcome;
}

void TrackingStore::closeDatabase()
{
    std::lock_guard lock(m_mutex);
    // A statement left unfinalised would keep the connection open.
    m_statements.clear();
    m_db.reset();
}

std::expected<void, TrackingError> TrackingStore::write(const std::function<void(SQLite::Database &)> &body)
{
    return transaction(true, body);
}

void TrackingStore::insertRow(Interval &interval)
{
    static const std::string sql =
        std::string("INSERT INTO intervals (") + intervalColumns + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    SQLite::Statement &statement = prepared(sql.c_str());
    // Bound as values: a non-const optional would draw std::bind into the overloads.
    const Interval &row = interval;
    if (row.id)
        statement.bind(1, static_cast<int64_t>(*row.id));
    else
        statement.bind(1);
    bind(statement, 2, row.sessionId);
    bind(statement, 3, row.spaceKey);
    bind(statement, 4, row.spaceName);
    bind(statement, 5, row.displayUuid);
    bind(statement, 6, row.appBundleId);
    bind(statement, 7, row.appName);
    bind(statement, 8, row.startedAt);
    bind(statement, 9, row.endedAt);
    statement.bind(10, row.isIdle ? 1 : 0);
    bind(statement, 11, row.lastHeartbeat);
    statement.exec();
    interval.id = m_db->getLastInsertRowid();
}

void TrackingStore::end(const Ending &ending)
{
    if (!ending.at) {
        SQLite::Statement &statement = prepared("DELETE FROM intervals WHERE id = ?");
        bind(statement, 1, ending.intervalId);
        statement.exec();
        return;
    }
    SQLite::Statement &statement = prepared(closeSql);
    bind(statement, 1, *ending.at);
    bind(statement, 2, ending.intervalId);
    statement.exec();
}

std::expected<Interval, TrackingError> TrackingStore::insert(const Interval &interval)
{
    Interval inserted = interval;
    auto done = transaction(true, [&](SQLite::Database &) { insertRow(inserted); });
    if (!done)
        return std::unexpected(done.error());
    return inserted;
}

std::expected<Interval, TrackingError> TrackingStore::insert(const Interval &interval, const Ending &previous)
{
    Interval inserted = interval;
    auto done = transaction(true, [&](SQLite::Database &) {
        end(previous);
        insertRow(inserted);
    });
    if (!done)
        return std::unexpected(done.error());
    return inserted;
}

std::expected<void, TrackingError> TrackingStore::drop(qint64 intervalId)
{
    return transaction(true, [&](SQLite::Database &) { end(Ending{intervalId, std::nullopt}); });
}

std::expected<void, TrackingError> TrackingStore::close(qint64 intervalId, const QDateTime &at)
{
    return transaction(true, [&](SQLite::Database &) { end(Ending{intervalId, at}); });
}

std::expected<void, TrackingError> TrackingStore::touch(qint64 intervalId, const QDateTime &at)
{
    return execute("UPDATE intervals SET lastHeartbeat = ? WHERE id = ? AND endedAt IS NULL",
                   [&](SQLite::Statement &statement) {
                       bind(statement, 1, at);
                       bind(statement, 2, intervalId);
                   });
}

std::expected<void, TrackingError> TrackingStore::closeOpenIntervalsAtLastHeartbeat(const QDateTime &restart,
                                                                                  double minimumSeconds)
{
    return endOpenIntervals(minimumSeconds, [&](SQLite::Database &db) {
        // Sessions first: an interval dropped below still tells how long its session ran.
        endSessions(db, restart, std::nullopt);
    }, [&](std::optional<QDateTime> heartbeat) {
        // The run may have lived up to a heartbeat later, or crashed right after this
        // one: only the heartbeat is known. A clock set back since is not followed past the restart.
        if (heartbeat && restart < *heartbeat)
            heartbeat = restart;
        return heartbeat;
    });
}

std::expected<void, TrackingError> TrackingStore::closeOpenIntervals(const QDateTime &at, double minimumSeconds)
{
    return endOpenIntervals(minimumSeconds, nullptr, [&](const std::optional<QDateTime> &) { return std::optional(at); });
}

std::expected<void, TrackingError> TrackingStore::endOpenIntervals(
    double minimumSeconds, const std::function<void(SQLite::Database &)> &before,
    const std::function<std::optional<QDateTime>(std::optional<QDateTime> heartbeat)> &endOf)
{
    if (!std::isfinite(minimumSeconds))
        return std::unexpected(
            TrackingError::invalidArgument(QStringLiteral("a shortest interval of %1 seconds").arg(minimumSeconds)));
    return transaction(true, [&](SQLite::Database &db) {
        if (before)
            before(db);
        std::vector<Ending> endings;
        RowReader reader(db, "SELECT id, startedAt, lastHeartbeat FROM intervals WHERE endedAt IS NULL");
        while (reader.next()) {
            const QDateTime startedAt = reader.date(1);
            std::optional<QDateTime> at = endOf(reader.optionalDate(2));
            if (at && double(startedAt.msecsTo(*at)) < minimumSeconds * 1000.0)
                at.reset();
            endings.push_back(Ending{reader.integer(0), at});
        }
        for (const Ending &ending : endings)
            end(ending);
    });
}

void TrackingStore::endSessions(SQLite::Database &db, const QDateTime &notAfter, const std::optional<QString> &keep)
{
    struct Left {
        QString id;
        QDateTime endedAt;
    };
    std::vector<Left> left;
    // An interval of a session ends, or was last known open, at the first date of these that it has.
    RowReader reader(db, "SELECT id, startedAt, (SELECT MAX(COALESCE(endedAt, lastHeartbeat, startedAt)) "
                         "FROM intervals WHERE sessionID = sessions.id) FROM sessions WHERE state <> ?");
    reader.bind(1, TrackingSession::ended);
    while (reader.next()) {
        QString id = reader.text(0);
        if (id == keep)
            continue;
        const QDateTime startedAt = reader.date(1);
        const QDateTime lastUse = reader.optionalDate(2).value_or(startedAt);
        left.push_back(Left{std::move(id), std::max(startedAt, std::min(lastUse, notAfter))});
    }
    for (const Left &session : left) {
        SQLite::Statement &statement = prepared("UPDATE sessions SET state = ?, endedAt = ? WHERE id = ?");
        bind(statement, 1, TrackingSession::ended);
        bind(statement, 2, session.endedAt);
        bind(statement, 3, session.id);
        statement.exec();
    }
}

std::expected<void, TrackingError> TrackingStore::endSessionsLeftOpen(const QDateTime &notAfter,
                                                                     const std::optional<QString> &keep)
{
    return transaction(true, [&](SQLite::Database &db) { endSessions(db, notAfter, keep); });
}

std::expected<void, TrackingError> TrackingStore::closeAllOpen(const QDateTime &at)
{
    return execute("UPDATE intervals SET endedAt = ? WHERE endedAt IS NULL", [&](SQLite::Statement &statement) {
        bind(statement, 1, at);
    });
}

std::expected<void, TrackingError> TrackingStore::upsertSession(const TrackingSession &session)
{
    return transaction(true, [&](SQLite::Database &db) {
        SQLite::Statement update(db, "UPDATE sessions SET name = ?, startedAt = ?, endedAt = ?, pausedSeconds = ?, "
                                     "state = ? WHERE id = ?");
        bind(update, 1, session.name);
        bind(update, 2, session.startedAt);
        bind(update, 3, session.endedAt);
        update.bind(4, session.pausedSeconds);
        bind(update, 5, session.state);
        bind(update, 6, session.id);
        if (update.exec() > 0)
            return;
        SQLite::Statement insert(db, "INSERT INTO sessions (id, name, startedAt, endedAt, pausedSeconds, state) "
                                     "VALUES (?, ?, ?, ?, ?, ?)");
        bind(insert, 1, session.id);
        bind(insert, 2, session.name);
        bind(insert, 3, session.startedAt);
        bind(insert, 4, session.endedAt);
        insert.bind(5, session.pausedSeconds);
        bind(insert, 6, session.state);
        insert.exec();
    });
}

std::expected<void, TrackingError> TrackingStore::renameSpace(const QString &key, const QString &name)
{
    return execute("UPDATE intervals SET spaceName = ? WHERE spaceKey = ?", [&](SQLite::Statement &statement) {
        bind(statement, 1, name);
        bind(statement, 2, key);
    });
}

std::expected<void, TrackingError> TrackingStore::deleteAllOlderThan(const QDateTime &date)
{
    return execute("DELETE FROM intervals WHERE endedAt IS NOT NULL AND endedAt < ?",
                   [&](SQLite::Statement &statement) {
        bind(statement, 1, date);
    });
}

std::expected<std::optional<Interval>, TrackingError> TrackingStore::openInterval()
{
    std::vector<Interval> found;
    auto done = transaction(false, [&](SQLite::Database &db) {
        found = selectIntervals(db, "endedAt IS NULL ORDER BY startedAt DESC LIMIT 1", [](RowReader &) {});
    });
    if (!done)
        return std::unexpected(done.error());
    if (found.empty())
        return std::optional<Interval>();
    return std::optional<Interval>(std::move(found.front()));
}

std::expected<std::vector<Interval>, TrackingError> TrackingStore::intervals(const QDateTime &from, const QDateTime &to)
{
    std::vector<Interval> found;
    auto done = transaction(false, [&](SQLite::Database &db) {
        RowReader reader(db, rangeQuery(nearerTheEnd(db, from, to)));
        reader.bind(1, to);
        reader.bind(2, from);
        while (reader.next())
            found.push_back(readInterval(reader));
    });
    if (!done)
        return std::unexpected(done.error());
    std::sort(found.begin(), found.end(), [](const Interval &a, const Interval &b) {
        return std::pair(a.startedAt, a.id) < std::pair(b.startedAt, b.id);
    });
    return found;
}

namespace {

std::vector<TrackingSession> readSessions(RowReader &reader)
{
    std::vector<TrackingSession> found;
    while (reader.next())
        found.push_back(readSession(reader));
    return found;
}

} // namespace

std::expected<std::vector<TrackingSession>, TrackingError> TrackingStore::sessions()
{
    std::vector<TrackingSession> found;
    auto done = transaction(false, [&](SQLite::Database &db) {
        RowReader reader(db, std::string("SELECT ") + sessionColumns + " FROM sessions ORDER BY startedAt DESC");
        found = readSessions(reader);
    });
    if (!done)
        return std::unexpected(done.error());
    return found;
}

std::expected<std::vector<TrackingSession>, TrackingError> TrackingStore::recentSessions(int count)
{
    std::vector<TrackingSession> found;
    auto done = transaction(false, [&](SQLite::Database &db) {
        RowReader reader(db, std::string("SELECT ") + sessionColumns + " FROM sessions ORDER BY startedAt DESC LIMIT ?");
        reader.bind(1, qint64(std::max(count, 0)));
        found = readSessions(reader);
    });
    if (!done)
        return std::unexpected(done.error());
    return found;
}

std::expected<std::optional<TrackingSession>, TrackingError> TrackingStore::session(const QString &id)
{
    std::vector<TrackingSession> found;
    auto done = transaction(false, [&](SQLite::Database &db) {
        RowReader reader(db, std::string("SELECT ") + sessionColumns + " FROM sessions WHERE id = ?");
        reader.bind(1, id);
        found = readSessions(reader);
    });
    if (!done)
        return std::unexpected(done.error());
    if (found.empty())
        return std::optional<TrackingSession>();
    return std::optional<TrackingSession>(std::move(found.front()));
}

std::expected<void, TrackingError> TrackingStore::scanIntervals(const QDateTime &from, const QDateTime &to,
                                                               const std::function<void(const UsageSample &)> &visit)
{
    return transaction(false, [&](SQLite::Database &db) {
        RowReader reader(db, rangeQuery(nearerTheEnd(db, from, to)));
        reader.bind(1, to);
        reader.bind(2, from);
        UsageSample sample;
        while (reader.next()) {
            sample.id = reader.integer(0);
            sample.sessionId = reader.optionalView(1);
            sample.spaceKey = reader.view(2);
            sample.spaceName = reader.view(3);
            reader.requirePresent(4);
            sample.appBundleId = reader.optionalView(5);
            sample.appName = reader.optionalView(6);
            sample.startedAt = reader.date(7).toMSecsSinceEpoch();
            const auto endedAt = reader.optionalDate(8);
            sample.endedAt = endedAt ? std::optional<qint64>(endedAt->toMSecsSinceEpoch()) : std::nullopt;
            sample.isIdle = reader.flag(9);
            reader.optionalDate(10);
            visit(sample);
        }
    });
}

std::expected<std::vector<UsageRow>, TrackingError> TrackingStore::usage(const QDateTime &from, const QDateTime &to,
                                                                         bool byApp,
                                                                         const std::optional<QString> &sessionId)
{
    UsageTally tally(from, to, byApp, sessionId, m_clock->wallNow());
    auto scanned = scanIntervals(from, to, [&](const UsageSample &sample) { tally.add(sample); });
    if (!scanned)
        return std::unexpected(scanned.error());
    return tally.rows();
}

} // namespace vorlune
