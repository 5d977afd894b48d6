/*
 * Builds the report from a single scan that feeds two tallies and a sum of milliseconds per day.
 * One reading of the time serves all three, so an interval still open ends at the same moment in
 * each. Seconds are worked out only after the scan succeeds; a failed scan returns its error and
 * no partial report.
 */
#include "core/tracking/TrackingReport.h"

#include "core/tracking/CsvExporter.h"
#include "core/tracking/TrackingStore.h"

#include <algorithm>

namespace vorlune {

std::expected<TrackingReport, TrackingError> TrackingReport::build(TrackingStore &store, const QDateTime &from,
                                                                   const QDateTime &to, const ReportCalendar &calendar)
{
    const QDateTime now = store.now();
    UsageTally desktops(from, to, false, std::nullopt, now);
    UsageTally applications(from, to, true, std::nullopt, now);
    const std::vector<CsvExporter::Bucket> buckets = CsvExporter::buckets(from, to, CsvGrouping::day, calendar);
    std::vector<qint64> starts;
    std::vector<qint64> ends;
    // Whole milliseconds, as the rows: the order the intervals come in changes no figure.
    std::vector<std::pair<qint64, qint64>> dayMs(buckets.size());
    TrackingReport report;
    // One index stands for the same day in starts, ends, dayMs and report.days.
    for (const CsvExporter::Bucket &bucket : buckets) {
        starts.push_back(bucket.start.toMSecsSinceEpoch());
        ends.push_back(bucket.end.toMSecsSinceEpoch());
        report.days.push_back({QDate::fromString(bucket.label, QStringLiteral("yyyy-MM-dd")), 0, 0});
    }
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const auto scanned = store.scanIntervals(from, to, [&](const UsageSample &sample) {
        desktops.add(sample);
        applications.add(sample);
        const qint64 end = sample.endedAt.value_or(nowMs);
        // The first day ending after the interval starts; one starting exactly at midnight skips
        // the day before. From 23:50 to 00:20, the loop adds 600000 ms to the first day and
        // 1200000 ms to the next.
        auto first = std::upper_bound(ends.begin(), ends.end(), sample.startedAt);
        for (size_t i = size_t(first - ends.begin()); i < buckets.size() && starts[i] < end; ++i) {
            const qint64 overlap = std::min(end, ends[i]) - std::max(sample.startedAt, starts[i]);
            // An interval that ends before it starts gives a negative overlap, which must not
            // reduce the day's sum.
            if (overlap > 0)
                (sample.isIdle ? dayMs[i].second : dayMs[i].first) += overlap;
        }
    });
    if (!scanned)
        return std::unexpected(scanned.error());
    for (size_t i = 0; i < buckets.size(); ++i) {
        report.days[i].active = double(dayMs[i].first) / 1000.0;
        report.days[i].idle = double(dayMs[i].second) / 1000.0;
    }
    report.desktops = desktops.rows();
    report.applications = applications.rows();
    return report;
}

} // namespace vorlune
