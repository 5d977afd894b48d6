#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <limits>
#include <utility>
#include <optional>
#include <string_view>
#include <vector>

namespace vorlune {

// One line of the time report: the seconds one desktop (or one application on it) was in
// use inside a range.
struct UsageRow {
    QString key;
    QString spaceKey;
    QString spaceName;
    std::optional<QString> appName;
    double active = 0;
    double idle = 0;

    double total() const { return active + idle; }

    bool operator==(const UsageRow &) const = default;
};

// The fields of one interval that the report reads, as UTF-8 straight from the database:
// the report visits every interval of its range and keeps only a few texts.
struct UsageSample {
    qint64 id = 0;
    std::optional<std::string_view> sessionId;
    std::string_view spaceKey;
    std::string_view spaceName;
    std::optional<std::string_view> appBundleId;
    std::optional<std::string_view> appName;
    qint64 startedAt = 0;               // milliseconds since the epoch
    std::optional<qint64> endedAt;      // absent while open
    bool isIdle = false;
};

// Adds intervals, in any order, into the usage rows of one range. Time is summed in whole
// milliseconds, so the order changes no figure.
class UsageTally {
public:
    // Open intervals run until `now`.
    UsageTally(const QDateTime &from, const QDateTime &to, bool byApp, const std::optional<QString> &sessionId,
               QDateTime now);

    void add(const UsageSample &sample);
    // Largest total first.
    std::vector<UsageRow> rows() const;

private:
    struct Entry {
        UsageRow row;
        qint64 activeMs = 0;
        qint64 idleMs = 0;
        QByteArray nameUtf8;
        // The interval the name comes from: the latest started, the latest written of equals.
        std::pair<qint64, qint64> nameFrom{std::numeric_limits<qint64>::min(), 0};
    };

    qint64 m_from;
    qint64 m_to;
    bool m_byApp;
    std::optional<QByteArray> m_sessionId;
    QDateTime m_now;
    QHash<QByteArray, qsizetype> m_indexOfKey;
    std::vector<Entry> m_entries;
    QByteArray m_key;
};

} // namespace vorlune
