#pragma once

#include "core/tracking/ReportCalendar.h"
#include "core/tracking/TrackingError.h"
#include "core/tracking/UsageRow.h"

#include <QDate>
#include <QDateTime>
#include <expected>
#include <vector>

namespace vorlune {

class TrackingStore;

// What the Time Tracking pane shows of one range, read in one pass over the range's
// intervals: the time per desktop, per application on each desktop, and per day.
struct TrackingReport {
    struct Day {
        QDate date;
        double active = 0;
        double idle = 0;
        bool operator==(const Day &) const = default;
    };

    std::vector<UsageRow> desktops;     // largest total first
    std::vector<UsageRow> applications; // largest total first, of every desktop
    std::vector<Day> days;              // every day of the range, in order

    bool operator==(const TrackingReport &) const = default;

    // Safe off the main thread: the store serialises its connection.
    static std::expected<TrackingReport, TrackingError> build(TrackingStore &store, const QDateTime &from,
                                                              const QDateTime &to, const ReportCalendar &calendar);
};

} // namespace vorlune
