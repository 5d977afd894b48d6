/*
 * Turns recorded usage between two moments into CSV, with a row per desktop, or per desktop and
 * application, in each day or week. The range is first cut into consecutive buckets in the
 * calendar's time zone; a single scan of the store then fills one tally per bucket; last, each
 * bucket's rows are sorted, escaped and handed to the sink line by line. The scan relies on the
 * buckets being in time order without overlap. The overload that returns a string collects the
 * same lines through a sink of its own.
 */
#include "core/tracking/CsvExporter.h"

#include "core/common/EnumNames.h"

#include "core/tracking/TrackingStore.h"
#include "core/tracking/UsageRow.h"

#include <algorithm>
#include <cmath>

namespace vorlune {

namespace {

// Plain order of Unicode code points, which UTF-16 order is not beyond U+FFFF.
int compareCodePoints(const QString &a, const QString &b)
{
    // Surrogates move above U+E000..U+FFFF, which turns UTF-16 order into code-point order.
    const auto rank = [](char16_t unit) -> int {
        // U+1F600 begins with the unit D83D, which ranks as F83D; U+FFFD drops to F7FD and so
        // sorts before it, as its code point does.
        if (unit >= 0xD800 && unit <= 0xDFFF)
            return unit + 0x2000;
        return unit >= 0xE000 ? unit - 0x800 : unit;
    };
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x != y)
            return rank(x) < rank(y) ? -1 : 1;
    }
    // With no difference in the shared part, the shorter string comes first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QString weekLabel(const ReportCalendar &calendar, QDate start)
{
    // The year the week is counted in, not the year of its first day: the week of
    // 30 December 2024 is week 1 of 2025, and "2024-W01" would name another week.
    const ReportCalendar::Week week = calendar.weekOfYear(start);
    // Zero padding to four and two digits makes labels sort by time as plain text: 2025-W02 comes
    // before 2025-W10.
    return QStringLiteral("%1-W%2").arg(week.year, 4, 10, QLatin1Char('0')).arg(week.number, 2, 10, QLatin1Char('0'));
}

constexpr EnumName<CsvGrouping> groupingNames[] = {{CsvGrouping::day, u"day"}, {CsvGrouping::week, u"week"}};

} // namespace

QString toString(CsvGrouping grouping)
{
    return nameOf(groupingNames, grouping);
}

std::optional<CsvGrouping> csvGroupingFromString(const QString &text)
{
    return valueNamed(groupingNames, text);
}

std::vector<CsvExporter::Bucket> CsvExporter::buckets(const QDateTime &from, const QDateTime &to,
                                                      CsvGrouping grouping, const ReportCalendar &calendar)
{
    std::vector<Bucket> result;
    if (!(from < to))
        return result;
    const QTimeZone &zone = calendar.timeZone;
    QDate unit = from.toTimeZone(zone).date();
    // This may go back to a day before the range begins; the clipping in the loop cuts that part
    // off again.
    if (grouping == CsvGrouping::week)
        unit = calendar.startOfWeek(unit);
    const int step = grouping == CsvGrouping::day ? 1 : 7;
    QDateTime cursor = unit.startOfDay(zone);
    if (!cursor.isValid())
        cursor = from;
    while (cursor < to) {
        const QDate next = unit.addDays(step);
        // The zone is asked for each day's start instead of adding 24 hours, so days of 23 or 25
        // hours at a clock change keep their true length.
        QDateTime end = next.startOfDay(zone);
        // The cursor has to move forward or the loop would not end. When the next start is invalid
        // or not later, the rest of the range becomes the last bucket.
        if (!end.isValid() || !(cursor < end))
            end = to;
        // The first and last buckets are cut to the range: Wednesday noon to Friday noon by day
        // gives Wednesday from noon, all of Thursday, and Friday until noon. A cut week still
        // carries the label of the whole week.
        const QDateTime start = from >= cursor ? from : cursor;
        const QDateTime clippedEnd = to < end ? to : end;
        if (start < clippedEnd) {
            const QString label = grouping == CsvGrouping::day ? unit.toString(QStringLiteral("yyyy-MM-dd"))
                                                               : weekLabel(calendar, unit);
            result.push_back({label, start, clippedEnd});
        }
        cursor = end;
        unit = next;
    }
    return result;
}

QString CsvExporter::minutes(double seconds)
{
    // Rounds to the nearest minute, halves upwards for positive times: 89 seconds give 1, 90 give
    // 2. Infinity and NaN are caught before the cast, since converting them to an integer is
    // undefined.
    const double value = std::round(seconds / 60.0);
    if (!std::isfinite(value))
        return QStringLiteral("0");
    return QString::number(static_cast<qlonglong>(value));
}

QString CsvExporter::escape(const QString &field)
{
    // A bare carriage return ends a record for many readers, so it is quoted like a line feed.
    const bool quote = field.contains(u',') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r');
    if (!quote)
        return field;
    QString escaped = field;
    // A quote inside a quoted field is written twice: say "hi" becomes "say ""hi""".
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

// Spreadsheet programs may read a field that starts with one of these characters as a formula; a
// leading apostrophe keeps it text. This runs before escape, so the apostrophe lands inside the
// quotes: =A1,B1 is written as "'=A1,B1".
QString CsvExporter::neutralizeFormula(const QString &field)
{
    if (field.isEmpty())
        return field;
    const QChar first = field.front();
    if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r')
        return u'\'' + field;
    return field;
}

QByteArray CsvExporter::byteOrderMark()
{
    return QByteArray("\xEF\xBB\xBF");
}

QByteArray CsvExporter::data(const QString &text)
{
    // The mark lets spreadsheet programs recognise UTF-8. It is added here, once, in front of the
    // whole text; the lines from exportStore do not contain it.
    return byteOrderMark() + text.toUtf8();
}

namespace {

QString csvLine(const QStringList &fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += u',';
        line += CsvExporter::escape(fields[i]);
    }
    return line + QStringLiteral("\r\n");
}

} // namespace

std::expected<void, TrackingError> CsvExporter::exportStore(TrackingStore &store, const QDateTime &from,
                                                            const QDateTime &to, bool includeApps,
                                                            CsvGrouping grouping, const ReportCalendar &calendar,
                                                            const Sink &write)
{
    QStringList header{QStringLiteral("Date"), QStringLiteral("Space ID"), QStringLiteral("Space Name")};
    if (includeApps)
        header << QStringLiteral("App");
    header << QStringLiteral("Active (min)") << QStringLiteral("Idle (min)") << QStringLiteral("Total (min)");

    const std::vector<Bucket> all = buckets(from, to, grouping, calendar);
    // One read of the whole range instead of one per bucket: each interval is added to
    // every bucket it overlaps, which are exactly the buckets whose own read would return it.
    // What is kept is a row per desktop (and application) per bucket, whatever the history.
    std::vector<UsageTally> tallies;
    // Bucket bounds in milliseconds since the epoch, the unit the samples are compared in, at the
    // same indexes as the tallies.
    std::vector<qint64> starts;
    std::vector<qint64> ends;
    tallies.reserve(all.size());
    // Read once, so that all tallies work with the same present moment.
    const QDateTime now = store.now();
    for (const Bucket &bucket : all) {
        tallies.emplace_back(bucket.start, bucket.end, includeApps, std::nullopt, now);
        starts.push_back(bucket.start.toMSecsSinceEpoch());
        ends.push_back(bucket.end.toMSecsSinceEpoch());
    }
    // An empty or reversed range has no buckets: the store is not scanned and the header is the
    // whole output.
    if (!all.empty()) {
        auto scanned = store.scanIntervals(from, to, [&](const UsageSample &sample) {
            // Finds the first bucket that ends after the sample starts. With buckets 0-10, 10-20
            // and 20-30, a sample from 10 to 20 skips the first, is added to the second and stops
            // at the third, whose start is not before its end. A sample without an end goes into
            // all buckets from the first match on.
            auto first = std::upper_bound(ends.begin(), ends.end(), sample.startedAt);
            for (size_t i = size_t(first - ends.begin()); i < all.size(); ++i) {
                if (sample.endedAt && starts[i] >= *sample.endedAt)
                    break;
                tallies[i].add(sample);
            }
        });
        if (!scanned)
            return std::unexpected(scanned.error());
    }

    // Writing begins after the scan has succeeded, so a store error leaves the sink untouched. A
    // sink that returns false stops the export here or at a later row, and this still counts as
    // success; a caller that needs to know has to remember it in its sink.
    if (!write(csvLine(header)))
        return {};
    for (size_t i = 0; i < all.size(); ++i) {
        std::vector<UsageRow> rows = tallies[i].rows();
        // Sorting stays within a bucket, so the output remains in time order. Without applications
        // the second comparison is between empty strings, and desktops with equal names keep the
        // order the tally gave them.
        std::stable_sort(rows.begin(), rows.end(), [](const UsageRow &a, const UsageRow &b) {
            if (const int byName = compareCodePoints(a.spaceName, b.spaceName))
                return byName < 0;
            return compareCodePoints(a.appName.value_or(QString()), b.appName.value_or(QString())) < 0;
        });
        for (const UsageRow &row : rows) {
            // Every text that came from outside is kept text in a spreadsheet.
            QStringList line{all[i].label, neutralizeFormula(row.spaceKey), neutralizeFormula(row.spaceName)};
            if (includeApps)
                line << neutralizeFormula(row.appName.value_or(QString()));
            // Each column is rounded by itself, so the total can differ from the sum shown: 89
            // seconds active and 89 idle give 1, 1 and 3.
            line << minutes(row.active) << minutes(row.idle) << minutes(row.active + row.idle);
            if (!write(csvLine(line)))
                return {};
        }
    }
    return {};
}

std::expected<QString, TrackingError> CsvExporter::exportStore(TrackingStore &store, const QDateTime &from,
                                                               const QDateTime &to, bool includeApps,
                                                               CsvGrouping grouping, const ReportCalendar &calendar)
{
    QString text;
    // This sink accepts each piece, so the text is complete whenever the export succeeds.
    auto exported = exportStore(store, from, to, includeApps, grouping, calendar, [&](const QString &piece) {
        text += piece;
        return true;
    });
    if (!exported)
        return std::unexpected(exported.error());
    return text;
}

} // namespace vorlune
