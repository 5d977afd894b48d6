#include "core/tracking/TrackingStore.h"

#include "core/tracking/SystemClock.h"
#include "core/tracking/TrackingDate.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <cmath>

namespace vorlune {

namespace {

// Thrown inside a transaction when a row does not fit its record; rolls the transaction back.
struct RowError {
    QString detail;
};

constexpr const char *migrationsTable = "schema_migrations";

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

constexpr const char *intervalColumns =
    "id, sessionID, spaceKey, spaceName, displayUUID, appBundleID, appName, startedAt, endedAt, isIdle, "
    "lastHeartbeat";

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

template <typename T>
void bind(SQLite::Statement &statement, int index, const std::optional<T> &value)
{
    if (value)
        bind(statement, index, *value);
    else
        statement.bind(index);
}

QString columnName(SQLite::Statement &statement, int index)
{
    return QString::fromUtf8(statement.getColumnName(index));
}

std::optional<QString> optionalText(SQLite::Statement &statement, int index)
{
    const SQLite::Column column = statement.getColumn(index);
    if (column.isNull())
        return std::nullopt;
    const char *text = column.getText();
    return QString::fromUtf8(text, column.getBytes());
}

QString text(SQLite::Statement &statement, int index)
{
    auto value = optionalText(statement, index);
    if (!value)
        throw RowError{columnName(statement, index) + QStringLiteral(" is empty")};
    return std::move(*value);
}

std::optional<QDateTime> optionalDate(SQLite::Statement &statement, int index)
{
    const SQLite::Column column = statement.getColumn(index);
    if (column.isNull())
        return std::nullopt;
    const std::string_view raw(column.getText(), size_t(column.getBytes()));
    auto date = TrackingDate::parse(raw);
    if (!date)
        throw RowError{columnName(statement, index) + QStringLiteral(" holds \u201C")
                       + QString::fromUtf8(raw.data(), qsizetype(raw.size())) + QStringLiteral("\u201D")};
    return date;
}

QDateTime date(SQLite::Statement &statement, int index)
{
    auto value = optionalDate(statement, index);
    if (!value)
        throw RowError{columnName(statement, index) + QStringLiteral(" is empty")};
    return *value;
}

void requirePresent(SQLite::Statement &statement, int index)
{
    if (statement.getColumn(index).isNull())
        throw RowError{columnName(statement, index) + QStringLiteral(" is empty")};
}

Interval readInterval(SQLite::Statement &statement)
{
    Interval interval;
    if (!statement.getColumn(0).isNull())
        interval.id = statement.getColumn(0).getInt64();
    interval.sessionId = optionalText(statement, 1);
    interval.spaceKey = text(statement, 2);
    interval.spaceName = text(statement, 3);
    interval.displayUuid = text(statement, 4);
    interval.appBundleId = optionalText(statement, 5);
    interval.appName = optionalText(statement, 6);
    interval.startedAt = date(statement, 7);
    interval.endedAt = optionalDate(statement, 8);
    requirePresent(statement, 9);
    interval.isIdle = statement.getColumn(9).getInt64() != 0;
    interval.lastHeartbeat = optionalDate(statement, 10);
    return interval;
}

TrackingSession readSession(SQLite::Statement &statement)
{
    TrackingSession session;
    session.id = text(statement, 0);
    session.name = text(statement, 1);
    session.startedAt = date(statement, 2);
    session.endedAt = optionalDate(statement, 3);
    requirePresent(statement, 4);
    session.pausedSeconds = statement.getColumn(4).getDouble();
    session.state = text(statement, 5);
    return session;
}

std::vector<Interval> selectIntervals(SQLite::Database &db, const std::string &condition,
                                      const std::function<void(SQLite::Statement &)> &bindArguments)
{
    SQLite::Statement statement(db, std::string("SELECT ") + intervalColumns + " FROM intervals WHERE " + condition);
    bindArguments(statement);
    std::vector<Interval> result;
    while (statement.executeStep())
        result.push_back(readInterval(statement));
    return result;
}

TrackingError errorOf(const SQLite::Exception &exception)
{
    return TrackingError::database(exception.getErrorCode(), exception.getExtendedErrorCode(),
                                   QString::fromUtf8(exception.what()));
}

} // namespace

QString TrackingStore::defaultUrl()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Vorlune/tracking.sqlite");
}

TrackingStore::TrackingStore(QString url, const std::string &path, std::shared_ptr<TrackingClock> clock)
    : m_url(std::move(url)),
      m_clock(clock ? std::move(clock) : SystemClock::shared()),
      m_db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
{
}

TrackingStore::~TrackingStore() = default;

std::expected<std::unique_ptr<TrackingStore>, TrackingError>
TrackingStore::open(const QString &path, std::shared_ptr<TrackingClock> clock)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return std::unexpected(TrackingError::folder(folder));
    return openAt(path, utf8(QDir::toNativeSeparators(path)), std::move(clock));
}

std::expected<std::unique_ptr<TrackingStore>, TrackingError>
TrackingStore::openInMemory(std::shared_ptr<TrackingClock> clock)
{
    return openAt(QStringLiteral(":memory:"), ":memory:", std::move(clock));
}

std::expected<std::unique_ptr<TrackingStore>, TrackingError>
TrackingStore::openAt(QString url, const std::string &path, std::shared_ptr<TrackingClock> clock)
{
    std::unique_ptr<TrackingStore> store;
    try {
        store.reset(new TrackingStore(std::move(url), path, std::move(clock)));
        // The schema relies on its one reference being enforced.
        store->m_db.exec("PRAGMA foreign_keys = ON");
    } catch (const SQLite::Exception &exception) {
        return std::unexpected(errorOf(exception));
    }
    if (auto migrated = store->migrate(); !migrated)
        return std::unexpected(migrated.error());
    return store;
}

std::expected<void, TrackingError> TrackingStore::migrate()
{
    const std::pair<const char *, const char *> migrations[] = {{migrationV1, v1Sql}, {migrationV2, v2Sql}};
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

std::expected<void, TrackingError> TrackingStore::transaction(bool writes,
                                                              const std::function<void(SQLite::Database &)> &body)
{
    std::lock_guard lock(m_mutex);
    try {
        SQLite::Transaction transaction(m_db, writes ? SQLite::TransactionBehavior::IMMEDIATE
                                                     : SQLite::TransactionBehavior::DEFERRED);
        body(m_db);
        transaction.commit();
    } catch (const SQLite::Exception &exception) {
        return std::unexpected(errorOf(exception));
    } catch (const RowError &error) {
        return std::unexpected(TrackingError::unreadableRow(error.detail));
    }
    return {};
}

std::expected<void, TrackingError> TrackingStore::write(const std::function<void(SQLite::Database &)> &body)
{
    return transaction(true, body);
}

std::expected<Interval, TrackingError> TrackingStore::insert(const Interval &interval)
{
    Interval inserted = interval;
    auto done = transaction(true, [&](SQLite::Database &db) {
        SQLite::Statement statement(db, std::string("INSERT INTO intervals (") + intervalColumns
                                            + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        if (interval.id)
            statement.bind(1, static_cast<int64_t>(*interval.id));
        else
            statement.bind(1);
        bind(statement, 2, interval.sessionId);
        bind(statement, 3, interval.spaceKey);
        bind(statement, 4, interval.spaceName);
        bind(statement, 5, interval.displayUuid);
        bind(statement, 6, interval.appBundleId);
        bind(statement, 7, interval.appName);
        bind(statement, 8, interval.startedAt);
        bind(statement, 9, interval.endedAt);
        statement.bind(10, interval.isIdle ? 1 : 0);
        bind(statement, 11, interval.lastHeartbeat);
        statement.exec();
        inserted.id = db.getLastInsertRowid();
    });
    if (!done)
        return std::unexpected(done.error());
    return inserted;
}

std::expected<void, TrackingError> TrackingStore::close(qint64 intervalId, const QDateTime &at)
{
    return transaction(true, [&](SQLite::Database &db) {
        SQLite::Statement statement(db, "UPDATE intervals SET endedAt = ? WHERE id = ? AND endedAt IS NULL");
        bind(statement, 1, at);
        statement.bind(2, static_cast<int64_t>(intervalId));
        statement.exec();
    });
}

std::expected<void, TrackingError> TrackingStore::touch(qint64 intervalId, const QDateTime &at)
{
    return transaction(true, [&](SQLite::Database &db) {
        SQLite::Statement statement(db, "UPDATE intervals SET lastHeartbeat = ? WHERE id = ? AND endedAt IS NULL");
        bind(statement, 1, at);
        statement.bind(2, static_cast<int64_t>(intervalId));
        statement.exec();
    });
}

std::expected<void, TrackingError> TrackingStore::closeOpenIntervalsAtLastHeartbeat(double fallbackCap)
{
    const double whole = std::trunc(fallbackCap);
    // 2^63 is exactly representable; every double below it fits in a signed 64-bit integer.
    if (!std::isfinite(whole) || whole >= 9223372036854775808.0 || whole < -9223372036854775808.0)
        return std::unexpected(TrackingError::invalidArgument(QStringLiteral("a gap of %1 seconds").arg(fallbackCap)));
    const std::string modifier = "+" + std::to_string(static_cast<long long>(whole)) + " seconds";
    return transaction(true, [&](SQLite::Database &db) {
        SQLite::Statement statement(
            db, "UPDATE intervals SET endedAt = COALESCE(lastHeartbeat, datetime(startedAt, ?)) WHERE endedAt IS NULL");
        statement.bind(1, modifier);
        statement.exec();
    });
}

std::expected<void, TrackingError> TrackingStore::closeAllOpen(const QDateTime &at)
{
    return transaction(true, [&](SQLite::Database &db) {
        SQLite::Statement statement(db, "UPDATE intervals SET endedAt = ? WHERE endedAt IS NULL");
        bind(statement, 1, at);
        statement.exec();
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
    return transaction(true, [&](SQLite::Database &db) {
        SQLite::Statement statement(db, "UPDATE intervals SET spaceName = ? WHERE spaceKey = ?");
        bind(statement, 1, name);
        bind(statement, 2, key);
        statement.exec();
    });
}

std::expected<void, TrackingError> TrackingStore::deleteAllOlderThan(const QDateTime &date)
{
    return transaction(true, [&](SQLite::Database &db) {
        SQLite::Statement statement(db, "DELETE FROM intervals WHERE endedAt IS NOT NULL AND endedAt < ?");
        bind(statement, 1, date);
        statement.exec();
    });
}

std::expected<std::optional<Interval>, TrackingError> TrackingStore::openInterval()
{
    std::vector<Interval> found;
    auto done = transaction(false, [&](SQLite::Database &db) {
        found = selectIntervals(db, "endedAt IS NULL ORDER BY startedAt DESC LIMIT 1", [](SQLite::Statement &) {});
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
        found = selectIntervals(db, "startedAt < ? AND (endedAt IS NULL OR endedAt > ?) ORDER BY startedAt",
                                [&](SQLite::Statement &statement) {
                                    bind(statement, 1, to);
                                    bind(statement, 2, from);
                                });
    });
    if (!done)
        return std::unexpected(done.error());
    return found;
}

std::expected<std::vector<TrackingSession>, TrackingError> TrackingStore::sessions()
{
    std::vector<TrackingSession> found;
    auto done = transaction(false, [&](SQLite::Database &db) {
        SQLite::Statement statement(
            db, "SELECT id, name, startedAt, endedAt, pausedSeconds, state FROM sessions ORDER BY startedAt DESC");
        while (statement.executeStep())
            found.push_back(readSession(statement));
    });
    if (!done)
        return std::unexpected(done.error());
    return found;
}

std::expected<std::vector<UsageRow>, TrackingError> TrackingStore::usage(const QDateTime &from, const QDateTime &to,
                                                                         bool byApp,
                                                                         const std::optional<QString> &sessionId)
{
    auto read = intervals(from, to);
    if (!read)
        return std::unexpected(read.error());
    return usageOfIntervals(*read, from, to, byApp, sessionId);
}

std::vector<UsageRow> TrackingStore::usageOfIntervals(const std::vector<Interval> &intervals, const QDateTime &from,
                                                      const QDateTime &to, bool byApp,
                                                      const std::optional<QString> &sessionId) const
{
    return UsageRow::fromIntervals(intervals, from, to, byApp, sessionId, [this] { return m_clock->now(); });
}

} // namespace vorlune
