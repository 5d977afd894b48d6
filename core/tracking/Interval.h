#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace vorlune {

// One row of "intervals": a stretch of continuous use of one desktop with one frontmost
// application, idle or not. Fields are in the table's column order.
struct Interval {
    std::optional<qint64> id;
    std::optional<QString> sessionId;
    QString spaceKey;
    QString spaceName;
    QString displayUuid;
    std::optional<QString> appBundleId;
    std::optional<QString> appName;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    bool isIdle = false;
    std::optional<QDateTime> lastHeartbeat;

    bool operator==(const Interval &) const = default;

    // Seconds from the start to the end, or to `now` while the interval is open.
    double duration(const QDateTime &now) const
    {
        return double(startedAt.msecsTo(endedAt.value_or(now))) / 1000.0;
    }
};

} // namespace vorlune
