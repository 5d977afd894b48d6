#pragma once

#include "core/tracking/ReportCalendar.h"
#include "core/tracking/TrackingError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <expected>
#include <functional>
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

    // Takes the text a piece at a time, in order; false stops the export.
    using Sink = std::function<bool(const QString &piece)>;

    // Hands the text to `write` a line at a time, each ended by CR LF: the text is never
    // held whole, only the rows of each day or week.
    static std::expected<void, TrackingError> exportStore(TrackingStore &store, const QDateTime &from,
                                                          const QDateTime &to, bool includeApps, CsvGrouping grouping,
                                                          const ReportCalendar &calendar, const Sink &write);
    // The whole text at once.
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
    // What a file holds before the text's UTF-8.
    static QByteArray byteOrderMark();
};

} // namespace vorlune
