#pragma once

#include "core/tracking/Interval.h"

#include <QString>
#include <functional>
#include <optional>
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

    // The rows of `intervals` (ordered by start, oldest first) inside [from, to), largest
    // total first. Open intervals run until `now()`, read afresh for each one.
    static std::vector<UsageRow> fromIntervals(const std::vector<Interval> &intervals, const QDateTime &from,
                                               const QDateTime &to, bool byApp,
                                               const std::optional<QString> &sessionId,
                                               const std::function<QDateTime()> &now);
};

} // namespace vorlune
