#pragma once

#include "core/tracking/ReportCalendar.h"
#include "core/tracking/TrackingError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <expected>
#include <optional>
#include <vector>

namespace vorlune {

class TrackingStore;

enum class CsvGrouping { day, week };

QString toString(CsvGrouping grouping);
std::optional<CsvGrouping> csvGroupingFromString(const QString &text);

// Tracked time as comma-separated text: one line per desktop (or desktop and application)
// per day or week. Writes no file.
class CsvExporter {
public:
    struct Bucket {
        QString label;
        QDateTime start;
        QDateTime end;
        bool operator==(const Bucket &) const = default;
    };

    static std::expected<QString, TrackingError> exportStore(TrackingStore &store, const QDateTime &from,
                                                             const QDateTime &to, bool includeApps,
                                                             CsvGrouping grouping, const ReportCalendar &calendar);
    // The days or weeks of [from, to), the first and last clipped to the range; each is
    // labelled with the unclipped start of its day or week.
    static std::vector<Bucket> buckets(const QDateTime &from, const QDateTime &to, CsvGrouping grouping,
                                       const ReportCalendar &calendar);
    // Whole minutes, the half rounded away from zero.
    static QString minutes(double seconds);
    static QString escape(const QString &field);
    // A text another program chose (an application's name) that a spreadsheet would run
    // as a formula is kept as text.
    static QString neutralizeFormula(const QString &field);
    // UTF-8 with its byte-order mark first.
    static QByteArray data(const QString &text);
};

} // namespace vorlune
