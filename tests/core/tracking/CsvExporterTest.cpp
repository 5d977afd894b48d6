/*
 * Checks the CSV export from three sides: the helpers that cut a range into buckets and format
 * single fields, whole exports from an in-memory store, and the written bytes as an independent
 * CSV reader sees them. For a whole export a test first adds intervals to the fixture's store,
 * then asks for a range and compares the complete text, so that header, row order, rounding and
 * line ends are checked together. The two largest tests derive the expected text from the store's
 * usage rows or from a second store instead of spelling it out. One test starts python3, which
 * must be on the search path.
 */
#include "core/tracking/CsvExporter.h"

#include "core/tracking/TrackingStore.h"

#include "TrackingTestSupport.h"
#include "support/Cases.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorlune;
using fake::utc;
using vorlune::test::expectEachText;
using vorlune::test::TextCase;

namespace {

// The defaults, Monday and at least four days, are the ISO 8601 week rule. Sunday with a minimum
// of one day instead makes the week that holds 1 January week 1.
ReportCalendar utcCalendar(Qt::DayOfWeek first = Qt::Monday, int minimumDays = 4)
{
    return ReportCalendar{QTimeZone::utc(), first, minimumDays};
}

// What Python's csv module reads from the file bytes, after checking the byte-order mark.
std::vector<QStringList> readWithPython(const QByteArray &bytes)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("export.csv"));
    QFile file(path);
    // The checks in here are EXPECT, not ASSERT: a fatal assertion returns without a value, which
    // a function with a result does not allow.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing writes out what QFile still buffers; without it Python could read a short or empty
    // file.
    file.close();
    QProcess python;
    // The script drops the three mark bytes itself and decodes the rest as UTF-8. newline='' keeps
    // carriage returns and line feeds inside quoted fields as they are, and strict=True turns
    // malformed CSV into an error instead of a guess. json.dumps writes non-ASCII letters as
    // escapes, so the locale of the output pipe plays no part.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, io, json, sys\n"
                                 "data = open(sys.argv[1], 'rb').read()\n"
                                 "assert data[:3] == b'\\xef\\xbb\\xbf', 'no byte-order mark'\n"
                                 "rows = list(csv.reader(io.StringIO(data[3:].decode('utf-8'), newline=''), strict=True))\n"
                                 "print(json.dumps(rows))\n"),
                  path});
    EXPECT_TRUE(python.waitForFinished(20000));
    // A failed assert or a CSV error in the script ends Python with a non-zero code, and its
    // traceback becomes the message of the test failure.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    std::vector<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue &field : row.toArray())
            fields << field.toString();
        rows.push_back(fields);
    }
    return rows;
}

class CsvExportTest : public fake::InMemoryTrackingTest {
protected:
    // The start time, 30 December 2025 at 23:00 UTC, lies in the month that the long-history test
    // hard-codes as its monthStart. Change the two together.
    CsvExportTest() : InMemoryTrackingTest(utc(23, 0, 0, 0, 30, 12)) {}

    // Stores one closed interval. The same text serves as bundle identifier and as application
    // name, and std::nullopt stands for time without an application. A failed insert ends only
    // this helper, not the test that called it, though it still marks the test as failed.
    void add(const QString &key, const QString &name, std::optional<QString> app, QDateTime start, QDateTime end,
             bool idle = false)
    {
        Interval interval = fake::intervalOn(key, name, std::move(start), std::move(end), idle);
        interval.appBundleId = app;
        interval.appName = app;
        ASSERT_TRUE(store->insert(interval));
    }

    // Runs the export that returns its text whole, with ISO weeks in UTC. An export that fails is
    // recorded as a test failure and yields an empty string, so the comparison in the caller fails
    // as well instead of reading a missing value.
    QString exportText(QDateTime from, QDateTime to, bool includeApps, CsvGrouping grouping = CsvGrouping::day)
    {
        auto text = CsvExporter::exportStore(*store, from, to, includeApps, grouping, utcCalendar());
        EXPECT_TRUE(text);
        return text.value_or(QString());
    }

};

} // namespace

// From 4 March 14:00 to 7 March 10:00 there are four buckets: ten hours, two full days and ten
// hours. Each end equals the next start, so no moment is counted twice or lost.
TEST(CsvBucketsTest, DaysOfARangeAreClippedAtBothEnds)
{
    const auto buckets = CsvExporter::buckets(utc(14, 0, 0, 0, 4), utc(10, 0, 0, 0, 7), CsvGrouping::day, utcCalendar());
    EXPECT_EQ(buckets, (std::vector<CsvExporter::Bucket>{
                           {QStringLiteral("2025-03-04"), utc(14, 0, 0, 0, 4), utc(0, 0, 0, 0, 5)},
                           {QStringLiteral("2025-03-05"), utc(0, 0, 0, 0, 5), utc(0, 0, 0, 0, 6)},
                           {QStringLiteral("2025-03-06"), utc(0, 0, 0, 0, 6), utc(0, 0, 0, 0, 7)},
                           {QStringLiteral("2025-03-07"), utc(0, 0, 0, 0, 7), utc(10, 0, 0, 0, 7)},
                       }));
    // A range without length and one whose end lies before its start both give no bucket at all,
    // whatever the grouping.
    EXPECT_TRUE(CsvExporter::buckets(utc(10), utc(10), CsvGrouping::day, utcCalendar()).empty());
    EXPECT_TRUE(CsvExporter::buckets(utc(11), utc(10), CsvGrouping::week, utcCalendar()).empty());
}

// Bucket borders are local midnights of the calendar's zone, not steps of 24 hours.
TEST(CsvBucketsTest, DaysFollowTheCalendarsTimeZone)
{
    const QTimeZone berlin("Europe/Berlin");
    // The zone comes from the system's time zone data; where that is missing, the test stops here
    // with a clear reason.
    ASSERT_TRUE(berlin.isValid());
    const ReportCalendar calendar{berlin, Qt::Monday, 4};
    const QDateTime from(QDate(2025, 3, 30), QTime(0, 0), berlin);
    const auto buckets = CsvExporter::buckets(from, from.addDays(2), CsvGrouping::day, calendar);
    // A fatal check, since the lines below index into the vector.
    ASSERT_EQ(buckets.size(), 2u);
    EXPECT_EQ(buckets[0].label, QStringLiteral("2025-03-30"));
    // The day the clocks go forward is 23 hours long.
    EXPECT_EQ(buckets[0].start.secsTo(buckets[0].end), 23 * 3600);
}

// The year in a label is the one the week belongs to, which around New Year may differ from the
// year of its first day. With Monday and four days, the week from 30 December 2024 has two days in
// 2024 and five in 2025, so it is 2025-W01. The week from 28 December 2020 has four days in 2020,
// enough to make it 2020-W53. With Sunday and one day, the week from 31 December 2023 holds 1
// January and so is already 2024-W01.
TEST(CsvBucketsTest, WeeksAreLabelledWithTheirWeekBasedYear)
{
    struct Case {
        QDate start;
        Qt::DayOfWeek first;
        int minimumDays;
        const char *label;
    };
    for (const Case &c : {
             Case{QDate(2024, 12, 23), Qt::Monday, 4, "2024-W52"},
             Case{QDate(2024, 12, 30), Qt::Monday, 4, "2025-W01"},
             Case{QDate(2025, 1, 6), Qt::Monday, 4, "2025-W02"},
             Case{QDate(2020, 12, 28), Qt::Monday, 4, "2020-W53"},
             Case{QDate(2021, 1, 4), Qt::Monday, 4, "2021-W01"},
             Case{QDate(2023, 12, 24), Qt::Sunday, 1, "2023-W52"},
             Case{QDate(2023, 12, 31), Qt::Sunday, 1, "2024-W01"},
             Case{QDate(2024, 1, 7), Qt::Sunday, 1, "2024-W02"},
         }) {
        SCOPED_TRACE(c.label);
        // Each case starts on the first day of its week and lasts seven days, so exactly one
        // unclipped bucket is expected.
        const QDateTime from(c.start, QTime(0, 0), Qt::UTC);
        const auto buckets = CsvExporter::buckets(from, from.addDays(7), CsvGrouping::week, utcCalendar(c.first, c.minimumDays));
        ASSERT_EQ(buckets.size(), 1u);
        EXPECT_EQ(buckets[0].label, QString::fromUtf8(c.label));
    }
}

// The range begins on the Thursday of the week that started on Monday 3 March. The label names
// that whole week, W10, while the bucket's start stays at the clipped 6 March 12:00.
TEST(CsvBucketsTest, WeekThatStartsBeforeTheRangeKeepsItsLabel)
{
    // Thursday 6 March 2025 to Tuesday 11 March.
    const auto buckets = CsvExporter::buckets(utc(12, 0, 0, 0, 6), utc(12, 0, 0, 0, 11), CsvGrouping::week, utcCalendar());
    EXPECT_EQ(buckets, (std::vector<CsvExporter::Bucket>{
                           {QStringLiteral("2025-W10"), utc(12, 0, 0, 0, 6), utc(0, 0, 0, 0, 10)},
                           {QStringLiteral("2025-W11"), utc(0, 0, 0, 0, 10), utc(12, 0, 0, 0, 11)},
                       }));
}

// 30 seconds are half a minute and give 1, where rounding half to even would give 0; 90 seconds
// are 1.5 and give 2. A value that is not a number is written as 0, so the column stays numeric.
TEST(CsvFieldsTest, MinutesRoundHalfAwayFromZero)
{
    for (const auto &[seconds, text] : std::vector<std::pair<double, const char *>>{
             {0, "0"}, {29.9, "0"}, {30, "1"}, {89, "1"}, {90, "2"}, {178, "3"}, {3600, "60"},
             {std::nan(""), "0"}}) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(CsvExporter::minutes(seconds), QString::fromUtf8(text));
    }
}

// A quote inside a field is doubled and the field is wrapped in quotes. A carriage return alone is
// enough to need quoting, as readers may take it for the end of a row. An empty field stays empty,
// without quotes.
TEST(CsvFieldsTest, FieldsAreQuotedWhenTheyHoldSeparatorsQuotesOrLineBreaks)
{
    const TextCase fields[] = {
        {QStringLiteral("Mail"), QStringLiteral("Mail")},
        {QStringLiteral("a,b"), QStringLiteral("\"a,b\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("two\nlines"), QStringLiteral("\"two\nlines\"")},
        {QStringLiteral("bare\rreturn"), QStringLiteral("\"bare\rreturn\"")},
        {QString(), QString()},
    };
    expectEachText(fields, CsvExporter::escape);
}

// Spreadsheets may run a cell that begins with one of these characters as a formula. An apostrophe
// in front makes it plain text; other text and the empty string pass unchanged.
TEST(CsvFieldsTest, FormulasFromOtherProgramsStayText)
{
    for (const char *formula : {"=SUM(A1)", "+1", "-2", "@cmd", "\tx"})
        EXPECT_EQ(CsvExporter::neutralizeFormula(QString::fromUtf8(formula)), u'\'' + QString::fromUtf8(formula));
    EXPECT_EQ(CsvExporter::neutralizeFormula(QStringLiteral("Mail")), QStringLiteral("Mail"));
    EXPECT_EQ(CsvExporter::neutralizeFormula(QString()), QString());
}

// The mark EF BB BF tells spreadsheets that the file is UTF-8. It is written even for an empty
// text, and the letter after it takes its two UTF-8 bytes C3 A9.
TEST(CsvFieldsTest, FileBytesBeginWithTheByteOrderMark)
{
    EXPECT_EQ(CsvExporter::data(QStringLiteral("\u00e9")), QByteArray("\xEF\xBB\xBF\xC3\xA9"));
    EXPECT_EQ(CsvExporter::data(QString()), QByteArray("\xEF\xBB\xBF"));
}

// A range that yields no rows is no error: the header still comes, with its line end, and the App
// column is in it only when applications are asked for.
TEST_F(CsvExportTest, EmptyRangeOrNoTimeGivesTheHeaderAlone)
{
    EXPECT_EQ(exportText(utc(10), utc(10), false), QStringLiteral("Date,Space ID,Space Name,Active (min),Idle (min),Total (min)\r\n"));
    EXPECT_EQ(exportText(utc(10), utc(12), true),
              QStringLiteral("Date,Space ID,Space Name,App,Active (min),Idle (min),Total (min)\r\n"));
}

// Sends names with commas, quotes, line breaks, formulas and non-ASCII letters through the whole
// path: store, export, bytes and a foreign reader. What comes back must be the original text,
// apart from the apostrophe in front of the formula.
TEST_F(CsvExportTest, PythonsCsvReaderReadsBackEveryAwkwardName)
{
    add(QStringLiteral("k1"), QStringLiteral("Work, \"deep\""), QStringLiteral("=HYPERLINK(\"x\")"), utc(9), utc(9, 1, 29));
    // 89 seconds active and 89 seconds idle each round to 1 minute, but their sum of 178 seconds
    // rounds to 3. The total is therefore rounded from the seconds, not added up from the two
    // rounded columns.
    add(QStringLiteral("k1"), QStringLiteral("Work, \"deep\""), QStringLiteral("=HYPERLINK(\"x\")"), utc(10), utc(10, 1, 29), true);
    add(QStringLiteral("k2"), QStringLiteral("two\nlines\rand a return"), std::nullopt, utc(11), utc(11, 30));
    add(QStringLiteral("k3"), QStringLiteral("Caf\u00e9 \u2615"), QStringLiteral("Mail"), utc(9), utc(10), false);
    // Twenty seconds on the next day round to 0 minutes, yet the row stays in the export.
    add(QStringLiteral("k3"), QStringLiteral("Caf\u00e9 \u2615"), QStringLiteral("Mail"), utc(0, 0, 0, 0, 5), utc(0, 0, 20, 0, 5));
    const QString text = exportText(utc(0), utc(0, 0, 0, 0, 6), true);
    const auto rows = readWithPython(CsvExporter::data(text));
    EXPECT_EQ(rows, (std::vector<QStringList>{
                        {"Date", "Space ID", "Space Name", "App", "Active (min)", "Idle (min)", "Total (min)"},
                        {"2025-03-04", "k3", "Caf\u00e9 \u2615", "Mail", "60", "0", "60"},
                        {"2025-03-04", "k1", "Work, \"deep\"", "'=HYPERLINK(\"x\")", "1", "1", "3"},
                        {"2025-03-04", "k2", "two\nlines\rand a return", "", "30", "0", "30"},
                        {"2025-03-05", "k3", "Caf\u00e9 \u2615", "Mail", "0", "0", "0"},
                    }));
    // The last row ends with a line break like the others.
    EXPECT_TRUE(text.endsWith(QStringLiteral("0,0,0\r\n")));
}

// Rows of one bucket go by space name first and by application name next. A row without an
// application counts as having an empty name.
TEST_F(CsvExportTest, LinesOfABucketAreOrderedByNameThenApplication)
{
    add(QStringLiteral("small"), QStringLiteral("Same"), QStringLiteral("Zed"), utc(9), utc(9, 10));
    add(QStringLiteral("large"), QStringLiteral("Same"), QStringLiteral("Abc"), utc(10), utc(10, 30));
    add(QStringLiteral("b"), QStringLiteral("Before"), std::nullopt, utc(11), utc(11, 1));
    // Without the App column the two spaces called Same stay separate rows, because their
    // identifiers differ.
    EXPECT_EQ(exportText(utc(0), utc(23), false),
              QStringLiteral("Date,Space ID,Space Name,Active (min),Idle (min),Total (min)\r\n"
                             "2025-03-04,b,Before,1,0,1\r\n"
                             "2025-03-04,large,Same,30,0,30\r\n"
                             "2025-03-04,small,Same,10,0,10\r\n"));
    // Added only now, as it would change the first export. The space small now has 50 minutes
    // against 30 for large, but its rows still follow: Abc comes before Abd and Zed, whatever the
    // identifier or the length.
    add(QStringLiteral("small"), QStringLiteral("Same"), QStringLiteral("Abd"), utc(12), utc(12, 40));
    EXPECT_EQ(exportText(utc(0), utc(23), true),
              QStringLiteral("Date,Space ID,Space Name,App,Active (min),Idle (min),Total (min)\r\n"
                             "2025-03-04,b,Before,,1,0,1\r\n"
                             "2025-03-04,large,Same,Abc,30,0,30\r\n"
                             "2025-03-04,small,Same,Abd,40,0,40\r\n"
                             "2025-03-04,small,Same,Zed,10,0,10\r\n"));
}

// 23:30 to 00:45 is 75 minutes, of which 30 fall on 4 March and 45 on 5 March.
TEST_F(CsvExportTest, IntervalAcrossMidnightIsSplitBetweenItsDays)
{
    add(QStringLiteral("k"), QStringLiteral("Night"), std::nullopt, utc(23, 30, 0, 0, 4), utc(0, 45, 0, 0, 5));
    EXPECT_EQ(exportText(utc(0), utc(0, 0, 0, 0, 6), false),
              QStringLiteral("Date,Space ID,Space Name,Active (min),Idle (min),Total (min)\r\n"
                             "2025-03-04,k,Night,30,0,30\r\n"
                             "2025-03-05,k,Night,45,0,45\r\n"));
}

// A row that cannot be read fails the whole export, so the caller never takes a text with a gap
// for a complete one. Raw SQL is needed to plant a start time that stops after the hour, since an
// Interval holds a QDateTime.
TEST_F(CsvExportTest, StoreErrorEndsTheExport)
{
    ASSERT_TRUE(store->write([](SQLite::Database &db) {
        db.exec("INSERT INTO intervals (spaceKey, spaceName, displayUUID, startedAt) VALUES ('k', 'n', 'Main', '2025-03-04T09')");
    }));
    EXPECT_FALSE(CsvExporter::exportStore(*store, utc(0), utc(0, 0, 0, 0, 5), false, CsvGrouping::day, utcCalendar()));
}

// These texts are the grouping's stored form, and an unknown one gives no value instead of falling
// back to a default.
TEST(CsvGroupingTest, RawValues)
{
    EXPECT_EQ(toString(CsvGrouping::week), QStringLiteral("week"));
    EXPECT_EQ(csvGroupingFromString(QStringLiteral("day")), CsvGrouping::day);
    EXPECT_EQ(csvGroupingFromString(QStringLiteral("month")), std::nullopt);
}

// Rebuilds the export bucket by bucket from the store's own usage rows and compares the texts. Any
// shortcut the export takes to cover many buckets must give the same rows as asking for each
// bucket alone.
TEST_F(CsvExportTest, EachBucketHoldsExactlyTheUsageRowsOfItsOwnRange)
{
    // Intervals of every length, some across midnight and one still open, over ten days.
    QDateTime at = utc(6, 0, 0, 0, 1);
    for (int i = 0; i < 200; ++i) {
        // Lengths run from 600 seconds to just under 40600, spread by the remainder. For i = 0 the
        // interval lasts from 06:00 to 06:10; for i = 1 it lasts 8519 seconds, until 08:31:59. The
        // numbers are fixed, so a failure can be repeated.
        const QDateTime end = at.addSecs(600 + (i * 7919) % 40000);
        // Three spaces and five application names overlap in changing pairs; one interval in four
        // has no application and one in six is idle.
        add(QStringLiteral("k%1").arg(i % 3), QStringLiteral("Desk %1").arg(i % 3),
            i % 4 ? std::optional<QString>(QStringLiteral("App %1").arg(i % 5)) : std::nullopt, at, end, i % 6 == 0);
        // The gap is between 0 and 899 seconds, so intervals may touch but never overlap.
        at = end.addSecs((i * 31) % 900);
    }
    // No end is set, which leaves this interval running.
    Interval open;
    open.spaceKey = QStringLiteral("k0");
    open.spaceName = QStringLiteral("Desk 0");
    open.displayUuid = QStringLiteral("Main");
    open.startedAt = at;
    ASSERT_TRUE(store->insert(open));
    // The clock stands five hours after the open interval began, while the range below reaches a
    // full day past that start, and so beyond the present.
    clock->setWallNow(at.addSecs(5 * 3600));

    // Starting at 13:30 makes the first bucket a clipped one.
    const QDateTime from = utc(13, 30, 0, 0, 2), to = at.addDays(1);
    for (const bool includeApps : {false, true}) {
        SCOPED_TRACE(includeApps);
        QString expected = includeApps ? QStringLiteral("Date,Space ID,Space Name,App,Active (min),Idle (min),Total (min)\r\n")
                                       : QStringLiteral("Date,Space ID,Space Name,Active (min),Idle (min),Total (min)\r\n");
        for (const auto &bucket : CsvExporter::buckets(from, to, CsvGrouping::day, utcCalendar())) {
            auto rows = store->usage(bucket.start, bucket.end, includeApps).value();
            // The sort must be stable: rows with equal names keep the order in which usage()
            // returned them, and the export has to show the same order.
            std::stable_sort(rows.begin(), rows.end(), [](const UsageRow &a, const UsageRow &b) {
                return std::pair(a.spaceName, a.appName.value_or(QString())) < std::pair(b.spaceName, b.appName.value_or(QString()));
            });
            for (const UsageRow &row : rows) {
                QStringList line{bucket.label, row.spaceKey, row.spaceName};
                if (includeApps)
                    line << row.appName.value_or(QString());
                line << CsvExporter::minutes(row.active) << CsvExporter::minutes(row.idle)
                     << CsvExporter::minutes(row.total());
                // Fields are joined without escaping, which is right only because the names made
                // above hold no separators, quotes or formula characters.
                expected += line.join(u',') + QStringLiteral("\r\n");
            }
        }
        EXPECT_EQ(exportText(from, to, includeApps), expected);
    }
}

// The apostrophe goes on identifier, space name and application alike. It comes before quoting:
// the application that starts with a carriage return is quoted with the apostrophe inside the
// quotes, while a tab needs no quotes. Rows follow the character codes of the names: tab, plus,
// equals, at sign.
TEST_F(CsvExportTest, EveryTextColumnKeepsFormulasAsText)
{
    add(QStringLiteral("=k"), QStringLiteral("=1+2"), QStringLiteral("@A1"), utc(9), utc(9, 1));
    add(QStringLiteral("k2"), QStringLiteral("+SUM(1;2)"), QStringLiteral("-3"), utc(10), utc(10, 1));
    add(QStringLiteral("k3"), QStringLiteral("@A1"), QStringLiteral("Mail"), utc(11), utc(11, 1));
    add(QStringLiteral("k4"), QStringLiteral("\tTab"), QStringLiteral("\rReturn"), utc(12), utc(12, 1));
    EXPECT_EQ(exportText(utc(0), utc(0, 0, 0, 0, 5), true),
              QStringLiteral("Date,Space ID,Space Name,App,Active (min),Idle (min),Total (min)\r\n"
                             "2025-03-04,k4,'\tTab,\"'\rReturn\",1,0,1\r\n"
                             "2025-03-04,k2,'+SUM(1;2),'-3,1,0,1\r\n"
                             "2025-03-04,'=k,'=1+2,'@A1,1,0,1\r\n"
                             "2025-03-04,k3,'@A1,Mail,1,0,1\r\n"));
}

// Exports each range twice, from a store with the whole history and from one that holds just the
// intervals overlapping the range. Equal texts show that history outside a range neither leaks
// into it nor is needed for it.
TEST_F(CsvExportTest, EachRangeOfALongHistoryExportsAsItsOwnIntervalsAlone)
{
    const QDateTime now = clock->wallNow();
    const std::vector<Interval> history = fake::longHistory(8000, now);
    fake::insertAll(*store, history);
    const QDateTime first = history.front().startedAt;
    const QDateTime middle = first.addSecs(first.secsTo(now) / 2);
    const QDateTime monthStart(QDate(2025, 12, 1), QTime(0, 0), QTimeZone::utc());
    const std::tuple<const char *, QDateTime, QDateTime, CsvGrouping> ranges[] = {
        {"this month by day", monthStart, now, CsvGrouping::day},
        {"this month by week", monthStart, now, CsvGrouping::week},
        {"the last seven days", now.addDays(-7), now, CsvGrouping::day},
        {"a month in the middle", middle, middle.addMonths(1), CsvGrouping::week},
        {"the first days", first.addDays(-1), first.addDays(10), CsvGrouping::day},
        {"before anything was tracked", first.addDays(-40), first.addDays(-10), CsvGrouping::day},
    };
    for (const auto &[name, from, to, grouping] : ranges) {
        for (const bool includeApps : {false, true}) {
            SCOPED_TRACE(std::string(name) + (includeApps ? ", with applications" : ""));
            // The second store shares the fixture's clock, so both exports agree on the present.
            auto alone = TrackingStore::openInMemory(clock);
            ASSERT_TRUE(alone);
            fake::insertAll(**alone, fake::overlapping(history, from, to));
            const auto expected = CsvExporter::exportStore(**alone, from, to, includeApps, grouping, utcCalendar());
            ASSERT_TRUE(expected);
            EXPECT_EQ(exportText(from, to, includeApps, grouping), *expected);
        }
    }
    // Guards against comparing empty texts with each other: this export must have more than 100
    // lines.
    EXPECT_GT(exportText(monthStart, now, true).count(u'\n'), 100);
}

// This overload of exportStore hands its text to a callback, header first, then one complete row
// with its line end per call. The callback's result says whether to go on.
TEST_F(CsvExportTest, TheTextComesALineAtATimeUntilTheWriterSaysStop)
{
    add(QStringLiteral("k1"), QStringLiteral("Mail"), std::nullopt, utc(9), utc(10));
    add(QStringLiteral("k2"), QStringLiteral("Code"), std::nullopt, utc(11), utc(11, 30));
    add(QStringLiteral("k2"), QStringLiteral("Code"), std::nullopt, utc(9, 0, 0, 0, 5), utc(9, 15, 0, 0, 5));
    QStringList pieces;
    const auto everyLine = [&](const QString &piece) {
        pieces << piece;
        return true;
    };
    ASSERT_TRUE(CsvExporter::exportStore(*store, utc(0), utc(0, 0, 0, 0, 6), false, CsvGrouping::day, utcCalendar(),
                                         everyLine));
    EXPECT_EQ(pieces, (QStringList{"Date,Space ID,Space Name,Active (min),Idle (min),Total (min)\r\n",
                                   "2025-03-04,k2,Code,30,0,30\r\n", "2025-03-04,k1,Mail,60,0,60\r\n",
                                   "2025-03-05,k2,Code,15,0,15\r\n"}));

    pieces.clear();
    // The first call returns true as one piece is held; the second returns false, so no third may
    // come.
    const auto twoLines = [&](const QString &piece) {
        pieces << piece;
        return pieces.size() < 2;
    };
    // Being stopped by the writer counts as success, not as a failed export.
    ASSERT_TRUE(CsvExporter::exportStore(*store, utc(0), utc(0, 0, 0, 0, 6), false, CsvGrouping::day, utcCalendar(),
                                         twoLines));
    EXPECT_EQ(pieces.size(), 2);
}
