#include "core/tracking/UsageRow.h"

#include <QHash>
#include <algorithm>

namespace vorlune {

std::vector<UsageRow> UsageRow::fromIntervals(const std::vector<Interval> &intervals, const QDateTime &from,
                                              const QDateTime &to, bool byApp,
                                              const std::optional<QString> &sessionId,
                                              const std::function<QDateTime()> &now)
{
    const qint64 fromMs = from.toMSecsSinceEpoch();
    const qint64 toMs = to.toMSecsSinceEpoch();
    QHash<QString, qsizetype> indexOfKey;
    std::vector<UsageRow> rows;
    for (const Interval &interval : intervals) {
        if (sessionId && interval.sessionId != sessionId)
            continue;
        const qint64 start = std::max(interval.startedAt.toMSecsSinceEpoch(), fromMs);
        const qint64 end = std::min(interval.endedAt ? interval.endedAt->toMSecsSinceEpoch()
                                                     : now().toMSecsSinceEpoch(),
                                    toMs);
        if (end <= start)
            continue;
        const double seconds = double(end - start) / 1000.0;

        QString key = interval.spaceKey;
        if (byApp) {
            key += u'|';
            key += interval.appBundleId ? *interval.appBundleId
                                        : interval.appName.value_or(QStringLiteral("unknown"));
        }
        auto found = indexOfKey.constFind(key);
        if (found == indexOfKey.cend()) {
            UsageRow row;
            row.key = key;
            row.spaceKey = interval.spaceKey;
            if (byApp)
                row.appName = interval.appName ? interval.appName : interval.appBundleId;
            found = indexOfKey.insert(key, qsizetype(rows.size()));
            rows.push_back(std::move(row));
        }
        UsageRow &row = rows[size_t(*found)];
        (interval.isIdle ? row.idle : row.active) += seconds;
        row.spaceName = interval.spaceName;
    }
    std::sort(rows.begin(), rows.end(), [](const UsageRow &a, const UsageRow &b) { return a.total() > b.total(); });
    return rows;
}

} // namespace vorlune
