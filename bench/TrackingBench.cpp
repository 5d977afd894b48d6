#include "Vorlune/tracking/TrackingReportView.h"
#include "core/tracking/CsvExporter.h"
#include "core/tracking/TrackingDate.h"
#include "core/tracking/TrackingReport.h"
#include "core/tracking/TrackingStore.h"
#include "core/tracking/UsageSampler.h"
#include "platform/fake/ManualClock.h"

#include <QTemporaryDir>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

using namespace vorlune;

namespace {

const QDateTime yearStart(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
const QDateTime yearEnd(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);

// A year of working days, 09:00 to 17:00, one interval per minute across six desktops and
// ten applications, every seventh one idle: about 125 000 rows in a real file.
const QString &yearFile()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("tracking.sqlite"));
        TrackingStore::open(file).value().reset();
        SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Transaction transaction(db);
        SQLite::Statement insert(db, "INSERT INTO intervals (spaceKey, spaceName, displayUUID, appBundleID, appName, "
                                     "startedAt, endedAt, isIdle) VALUES (?, ?, 'Main', ?, ?, ?, ?, ?)");
        int n = 0;
        for (QDate day = yearStart.date(); day < yearEnd.date(); day = day.addDays(1)) {
            if (day.dayOfWeek() > 5)
                continue;
            QDateTime at(day, QTime(9, 0), Qt::UTC);
            for (int minute = 0; minute < 8 * 60; ++minute, ++n) {
                const QDateTime next = at.addSecs(60);
                insert.bind(1, QStringLiteral("desktop-%1").arg(n % 6).toStdString());
                insert.bind(2, QStringLiteral("Desktop %1").arg(n % 6).toStdString());
                insert.bind(3, QStringLiteral("org.example.app%1").arg(n % 10).toStdString());
                insert.bind(4, QStringLiteral("App %1").arg(n % 10).toStdString());
                insert.bind(5, TrackingDate::text(at).toStdString());
                insert.bind(6, TrackingDate::text(next).toStdString());
                insert.bind(7, n % 7 == 0 ? 1 : 0);
                insert.exec();
                insert.reset();
                at = next;
            }
        }
        transaction.commit();
        return file;
    }();
    return path;
}

void BM_UsageRowsMonth(benchmark::State &state)
{
    auto store = TrackingStore::open(yearFile()).value();
    // December: the year's last month, read from the end of the history.
    const QDateTime from(QDate(2025, 12, 1), QTime(0, 0), Qt::UTC);
    for (auto _ : state) {
        auto rows = store->usage(from, yearEnd, true);
        benchmark::DoNotOptimize(rows);
        if (!rows || rows->size() != 30)
            state.SkipWithError("unexpected rows");
    }
}
BENCHMARK(BM_UsageRowsMonth)->Unit(benchmark::kMillisecond);

void BM_CsvExportYear(benchmark::State &state)
{
    auto store = TrackingStore::open(yearFile()).value();
    const ReportCalendar calendar{QTimeZone::utc(), Qt::Monday, 4};
    for (auto _ : state) {
        auto text = CsvExporter::exportStore(*store, yearStart, yearEnd, true, CsvGrouping::day, calendar);
        benchmark::DoNotOptimize(text);
        if (!text)
            state.SkipWithError("export failed");
        else
            state.counters["bytes"] = double(CsvExporter::data(*text).size());
    }
}
BENCHMARK(BM_CsvExportYear)->Unit(benchmark::kMillisecond);

// The Time Tracking pane's month view over the same year: the one read of December
// (desktops, applications, days) and drawing it, charts and lists.
void BM_TrackingPaneMonth(benchmark::State &state)
{
    auto store = TrackingStore::open(yearFile()).value();
    const ReportCalendar calendar{QTimeZone::utc(), Qt::Monday, 4};
    const QDateTime from(QDate(2025, 12, 1), QTime(0, 0), Qt::UTC);
    app::TrackingReportView view;
    view.resize(900, 700);
    view.show();
    for (auto _ : state) {
        auto report = TrackingReport::build(*store, from, yearEnd, calendar);
        auto sessions = store->sessions();
        if (!report || !sessions || report->days.size() != 31) {
            state.SkipWithError("unexpected report");
            break;
        }
        view.showReport(*report, *sessions, yearEnd);
        benchmark::DoNotOptimize(view.desktopList());
    }
}
BENCHMARK(BM_TrackingPaneMonth)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// What time tracking costs on each change of desktop: the sampler ends the row
// of the desktop left and opens one for the desktop shown, in the real file.
void BM_TrackingDesktopChange(benchmark::State &state)
{
    QTemporaryDir folder;
    // Every desktop is kept a few seconds, so each change ends the row before and opens one.
    auto clock = std::make_shared<fake::ManualClock>(QDateTime(QDate(2025, 3, 4), QTime(9, 0), Qt::UTC));
    auto store = TrackingStore::open(folder.filePath(QStringLiteral("tracking.sqlite")), clock).value();
    UsageSampler sampler(*store, clock);
    const SamplerInput inputs[2] = {
        {QStringLiteral("desktop-1"), QStringLiteral("Mail"), QStringLiteral("Main"), QStringLiteral("org.example.mail"),
         QStringLiteral("Mail")},
        {QStringLiteral("desktop-2"), QStringLiteral("Code"), QStringLiteral("Main"), QStringLiteral("org.example.editor"),
         QStringLiteral("Editor")}};
    int n = 0;
    for (auto _ : state) {
        clock->advance(5);
        if (!sampler.update(inputs[++n % 2], false)) {
            state.SkipWithError("the change was not recorded");
            break;
        }
    }
}
BENCHMARK(BM_TrackingDesktopChange)->Unit(benchmark::kMicrosecond);

} // namespace
