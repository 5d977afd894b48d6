/*
 * Checks the tracking pane against a store filled with known intervals and a clock held at noon
 * UTC on Wednesday 5 March 2025. A test adds intervals or sessions, calls build(), and reads the
 * report and the widgets; loading ends some time after it is asked for, so the tests wait on
 * isLoading() and run the event loop before they read a result. The static helpers for texts and
 * dates, and the chart module, are tested without a pane.
 */
#include "Vorlune/FakeAppStateTest.h"
#include "Vorlune/tracking/DayChart.h"
#include "Vorlune/tracking/TrackingPane.h"
#include "Vorlune/tracking/TrackingReportView.h"
#include "Vorlune/widgets/ToggleSwitch.h"
#include "core/tracking/IdleMonitor.h"
#include "core/tracking/TrackingStore.h"
#include "core/tracking/TrackingTestSupport.h"
#include "platform/fake/ManualClock.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStackedBarSeries>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>

using namespace vorlune;
using namespace vorlune::app;
using Range = TrackingPane::Range;

namespace {

QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute), QTimeZone::utc());
}

// With a fixed zone and first weekday, the expected dates do not depend on the settings of the
// machine.
const ReportCalendar utcMonday{QTimeZone::utc(), Qt::Monday, 4};

class TrackingPaneTest : public vorlune::test::FakeAppStateTest {
protected:
    void SetUp() override
    {
        FakeAppStateTest::SetUp();
        fakes.useOneDisplay(3);
        state = std::make_unique<AppState>(*settings, fakes.quietEnvironment());
        ASSERT_NE(state->tracking(), nullptr);
    }

    void TearDown() override
    {
        // The pane uses the settings and objects of the state, so it goes before the base class
        // tears down.
        pane.reset();
        FakeAppStateTest::TearDown();
    }

    void add(const QString &key, const QString &app, const QDateTime &start, const QDateTime &end, bool idle = false)
    {
        // The key doubles as the desktop's name, so the rows and the CSV show the key's text.
        Interval interval = fake::intervalOn(key, key, start, end, idle);
        interval.appName = app;
        ASSERT_TRUE(state->tracking()->insert(interval));
    }

    TrackingPane &build()
    {
        pane = std::make_unique<TrackingPane>(TrackingPane::Services{
            *settings, state->tracking(), state->sampler(), state->idleMonitor(), [this] { state->updateTrackingInput(); }});
        // The calendar, the clock and the error sink are replaced before the first load, so that
        // load already sees 5 March and not the real date.
        pane->calendar = utcMonday;
        pane->clock = std::make_shared<fake::ManualClock>(at(5, 12)); // a Wednesday
        pane->showError = [this](const QString &message) { errors << message; };
        reloadAndWait();
        return *pane;
    }

    void reloadAndWait()
    {
        pane->reload();
        ASSERT_TRUE(vorlune::test::waitUntil([&] { return !pane->isLoading(); }, 10000));
        QCoreApplication::processEvents();
    }

    // Walks the tree depth first, so each desktop is followed by its applications, whether or not
    // it is expanded. Trimming drops the spaces left by empty columns: an application without a
    // name and without a third text shows as "0m" alone.
    QStringList rows() const
    {
        QStringList lines;
        for (QTreeWidgetItemIterator it(pane->reportView()->desktopList()); *it; ++it)
            lines << ((*it)->text(0) + " " + (*it)->text(1) + " " + (*it)->text(2)).trimmed();
        return lines;
    }

    std::unique_ptr<TrackingPane> pane;
    QStringList errors;
};

} // namespace

TEST(TrackingPaneTextTest, DurationsAndThresholds)
{
    // Part minutes are dropped, not rounded: 3599 seconds give 59m. Hours do not turn into days:
    // 90061 seconds are 25 hours, 1 minute and 1 second.
    const std::pair<double, const char *> durations[] = {
        {0, "0m"}, {59, "0m"}, {2700, "45m"}, {3599, "59m"}, {3600, "1h 00m"}, {36000, "10h 00m"}, {90061, "25h 01m"}};
    for (const auto &[seconds, text] : durations)
        EXPECT_EQ(TrackingPane::durationText(seconds), text) << seconds;
    EXPECT_EQ(TrackingPane::thresholdText(60), "1 min");
    EXPECT_EQ(TrackingPane::thresholdText(90), "1 min");
    EXPECT_EQ(TrackingPane::thresholdText(1800), "30 min");
}

TEST(TrackingPaneTextTest, RangesStartWhereTheCalendarSays)
{
    const QDateTime now = at(5, 10); // Wednesday 10:00
    // The ranges start at midnight except last7, which goes back seven whole days to the same time
    // of day: from 5 March 10:00 to 26 February 10:00. Only yesterday ends before now, at the
    // midnight that begins today.
    const std::tuple<Range, QDateTime, QDateTime> expected[] = {
        {Range::today, at(5, 0), now},
        {Range::yesterday, at(4, 0), at(5, 0)},
        {Range::thisWeek, at(3, 0), now},
        {Range::last7, QDateTime(QDate(2025, 2, 26), QTime(10, 0), QTimeZone::utc()), now},
        {Range::thisMonth, at(1, 0), now},
    };
    for (const auto &[range, from, to] : expected) {
        SCOPED_TRACE(TrackingPane::rawValue(range).toStdString());
        const auto dates = TrackingPane::dates(range, utcMonday, now);
        EXPECT_EQ(dates.first, from);
        EXPECT_EQ(dates.second, to);
    }
    const ReportCalendar sunday{QTimeZone::utc(), Qt::Sunday, 1};
    EXPECT_EQ(TrackingPane::dates(Range::thisWeek, sunday, now).first, at(2, 0));
}

TEST_F(TrackingPaneTest, ShowsEachDesktopWithItsApplicationsOnAClickAndABarPerDay)
{
    add("Mail", "Firefox", at(5, 8), at(5, 9));
    add("Code", "Editor", at(5, 9), at(5, 11));
    add("Code", "", at(5, 11), at(5, 11, 30), true);
    add("Code", "Terminal", at(4, 9), at(4, 10)); // yesterday
    build();

    EXPECT_FALSE(pane->reportView()->emptyLabel()->isVisibleTo(pane.get()));
    // Today is the range shown first, so the Terminal hour of 4 March is absent. Code has 2 hours
    // active and 30 minutes idle; the idle interval has no application name, which leaves a child
    // row reading just "0m".
    EXPECT_EQ(rows(), (QStringList{"Code 2h 00m 30m", "Editor 2h 00m", "0m", "Mail 1h 00m 0m", "Firefox 1h 00m"}));
    EXPECT_FALSE(pane->reportView()->desktopList()->topLevelItem(0)->isExpanded());
    // The signal is emitted by hand in place of a mouse click. The click on the second desktop
    // below opens it and closes the first, so one is open at a time.
    emit pane->reportView()->desktopList()->itemClicked(pane->reportView()->desktopList()->topLevelItem(0), 0);
    EXPECT_TRUE(pane->reportView()->desktopList()->topLevelItem(0)->isExpanded());
    emit pane->reportView()->desktopList()->itemClicked(pane->reportView()->desktopList()->topLevelItem(1), 0);
    EXPECT_FALSE(pane->reportView()->desktopList()->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(pane->reportView()->desktopList()->topLevelItem(1)->isExpanded());

    pane->setRange(Range::thisWeek);
    ASSERT_TRUE(vorlune::test::waitUntil([&] { return !pane->isLoading(); }, 10000));
    QCoreApplication::processEvents();
    // Monday has no use but still counts as a day, so Tuesday is at index 1 with its one hour,
    // 3600 seconds.
    EXPECT_EQ(pane->report().days.size(), 3u);
    EXPECT_EQ(pane->report().days[1].active, 3600.0);
    auto *dayChart = qobject_cast<QChartView *>(pane->reportView()->dayChart());
    ASSERT_NE(dayChart, nullptr);
    const auto series = dayChart->chart()->series();
    ASSERT_EQ(series.size(), 1);
    const auto *bars = qobject_cast<QStackedBarSeries *>(series.first());
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->barSets().first()->count(), 3);
    // Editor's two hours and Firefox's one make 3.0; the idle half hour is not in this first set.
    EXPECT_EQ(bars->barSets().first()->at(2), 3.0); // hours active today
    // Over two hours the axis counts hours; under two, minutes.
    const auto amounts = dayChart->chart()->axes(Qt::Vertical);
    ASSERT_EQ(amounts.size(), 1);
    EXPECT_EQ(amounts.first()->titleText(), QStringLiteral("Hours"));
    pane->setRange(Range::yesterday);
    ASSERT_TRUE(vorlune::test::waitUntil([&] { return !pane->isLoading(); }, 10000));
    QCoreApplication::processEvents();
    // Yesterday holds one active hour, which is under the two-hour mark. The chart widget is the
    // one found before the change of range, so the pane is expected to keep it and replace only
    // its content.
    const auto minutes = dayChart->chart()->axes(Qt::Vertical);
    ASSERT_EQ(minutes.size(), 1);
    EXPECT_EQ(minutes.first()->titleText(), QStringLiteral("Minutes"));
}

TEST_F(TrackingPaneTest, AnEmptyRangeSaysSoAndSessionsListTheTenNewest)
{
    build();
    EXPECT_TRUE(pane->reportView()->emptyLabel()->isVisibleTo(pane.get()));
    EXPECT_FALSE(pane->reportView()->sessionList()->isVisibleTo(pane.get()));

    // The sessions lie on 1 March, outside today's range, and are still listed. Their starts run
    // from 8:00 to 19:00; Client 11 comes first, and the two oldest, 0 and 1, drop out.
    for (int i = 0; i < 12; ++i) {
        TrackingSession session{QString::number(i), "Client " + QString::number(i), at(1, 8 + i), at(1, 9 + i), 0,
                                TrackingSession::ended};
        ASSERT_TRUE(state->tracking()->upsertSession(session));
    }
    reloadAndWait();
    ASSERT_EQ(pane->reportView()->sessionList()->topLevelItemCount(), 10);
    EXPECT_EQ(pane->reportView()->sessionList()->topLevelItem(0)->text(0), "Client 11");
    EXPECT_EQ(pane->reportView()->sessionList()->topLevelItem(0)->text(2), "1h 00m");
}

TEST_F(TrackingPaneTest, EachRangeOfALongHistoryShowsWhatItsOwnIntervalsAloneShow)
{
    // Must equal the clock given to the pane in build(), because the expected dates below are
    // worked out from it.
    const QDateTime now = at(5, 12);
    const std::vector<Interval> history = fake::longHistory(5000, now);
    fake::insertAll(*state->tracking(), history);
    build();
    // The order of the rows is left out of the comparison: both sides are sorted by key, in
    // copies.
    const auto byKey = [](std::vector<UsageRow> rows) {
        std::sort(rows.begin(), rows.end(), [](const UsageRow &a, const UsageRow &b) { return a.key < b.key; });
        return rows;
    };
    for (const Range range : TrackingPane::allRanges) {
        SCOPED_TRACE(TrackingPane::rawValue(range).toStdString());
        pane->setRange(range);
        ASSERT_TRUE(vorlune::test::waitUntil([&] { return !pane->isLoading(); }, 10000));
        QCoreApplication::processEvents();
        const auto [from, to] = TrackingPane::dates(range, utcMonday, now);
        // A second store holds only the intervals that overlap the range, and its report is the
        // reference. An outside interval that leaked into the pane's figures would show as a
        // difference.
        auto alone = TrackingStore::openInMemory(std::make_shared<fake::ManualClock>(state->tracking()->now()));
        ASSERT_TRUE(alone);
        fake::insertAll(**alone, fake::overlapping(history, from, to));
        const auto expected = TrackingReport::build(**alone, from, to, utcMonday);
        ASSERT_TRUE(expected);
        // Guards against two empty reports counting as a match.
        EXPECT_FALSE(expected->desktops.empty());
        EXPECT_EQ(byKey(pane->report().desktops), byKey(expected->desktops));
        EXPECT_EQ(byKey(pane->report().applications), byKey(expected->applications));
        EXPECT_EQ(pane->report().days, expected->days);
        EXPECT_EQ(pane->reportView()->desktopList()->topLevelItemCount(), int(expected->desktops.size()));
    }
}

TEST_F(TrackingPaneTest, StartUsesTheTypedNameOrSessionAndKeepsTheField)
{
    build();
    pane->startSession();
    ASSERT_TRUE(vorlune::test::waitUntil([&] { return !pane->isLoading(); }, 10000));
    QCoreApplication::processEvents();
    ASSERT_FALSE(pane->sessions().empty());
    EXPECT_EQ(pane->sessions().front().name, "Session");

    // Only an empty field falls back to "Session": two spaces are kept as the name without
    // trimming, and the field keeps its text after the start.
    pane->sessionField()->setText("  ");
    pane->startSession();
    ASSERT_TRUE(vorlune::test::waitUntil([&] { return !pane->isLoading(); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->sessions().front().name, "  ");
    EXPECT_EQ(pane->sessionField()->text(), "  ");
}

TEST_F(TrackingPaneTest, StopEndsASessionAnEarlierRunLeftRunning)
{
    // Left by a run whose successor could not end it at its start (the file was busy then).
    ASSERT_TRUE(state->tracking()->upsertSession(
        TrackingSession{"earlier", "Focus", at(5, 9), std::nullopt, 0, TrackingSession::running}));
    // The session has no end stored, and this interval, tied to it by sessionId, is the last sign
    // of its use.
    Interval used = fake::intervalOn("k", "Desktop", at(5, 9), at(5, 9, 40));
    used.sessionId = "earlier";
    ASSERT_TRUE(state->tracking()->insert(used));
    build();
    ASSERT_EQ(pane->sessions().size(), 1u);
    EXPECT_EQ(pane->reportView()->sessionList()->topLevelItem(0)->text(1), TrackingSession::running);

    pane->stopSession();
    ASSERT_TRUE(vorlune::test::waitUntil([&] { return !pane->isLoading(); }, 10000));
    QCoreApplication::processEvents();
    ASSERT_EQ(pane->sessions().size(), 1u);
    EXPECT_EQ(pane->sessions().front().state, TrackingSession::ended);
    // The session ends where its use ended, at 9:40, not at the pane's noon, so it lasts 40
    // minutes and not three hours.
    EXPECT_EQ(pane->sessions().front().endedAt, at(5, 9, 40));
    EXPECT_EQ(pane->reportView()->sessionList()->topLevelItem(0)->text(2), "40m");
}

TEST_F(TrackingPaneTest, TheSwitchAndTheSliderSetThePreferencesAndTheIdlePoll)
{
    build();
    pane->trackingSwitch()->click();
    EXPECT_FALSE(settings->trackTime());
    EXPECT_FALSE(state->idleMonitor().isPolling());
    pane->trackingSwitch()->click();
    EXPECT_TRUE(settings->trackTime());
    EXPECT_TRUE(state->idleMonitor().isPolling());

    pane->thresholdRow()->slider()->setValue(1); // one step of 30 seconds above the minute
    EXPECT_EQ(settings->idleThreshold(), 90.0);
    // The label drops the half minute, as thresholdText() does for 90.
    EXPECT_EQ(pane->thresholdRow()->valueLabel()->text(), "1 min");

    // A change made elsewhere shows once it is stored.
    settings->setTrackTime(false);
    settings->setIdleThreshold(1800);
    QCoreApplication::processEvents();
    EXPECT_FALSE(pane->trackingSwitch()->isChecked());
    EXPECT_EQ(pane->thresholdRow()->valueLabel()->text(), "30 min");
}

TEST_F(TrackingPaneTest, ExportWritesTheRangeAndAFailedWriteSaysWhy)
{
    add("Code", "Editor", at(5, 9), at(5, 11));
    build();
    pane->setRange(Range::thisMonth);
    QString proposed;
    const QString target = dir.filePath("export.csv");
    pane->chooseExportFile = [&](QWidget *, const QString &name) {
        proposed = name;
        return std::optional<QString>(target);
    };
    QList<bool> finished;
    QObject::connect(pane.get(), &TrackingPane::exportFinished, [&](bool written) { finished << written; });
    pane->exportCsv();
    ASSERT_TRUE(vorlune::test::waitUntil([&] { return !finished.isEmpty(); }, 10000));
    EXPECT_EQ(proposed, "Vorlune-thisMonth.csv");
    EXPECT_EQ(finished, QList<bool>{true});
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The time from 9:00 to 11:00 is written in minutes, as 120, not in the pane's "2h 00m" form.
    EXPECT_TRUE(text.contains("2025-03-05,Code,Code,Editor,120,0,120")) << text.toStdString();

    pane->chooseExportFile = [&](QWidget *, const QString &) {
        return std::optional<QString>(dir.filePath("missing-folder/export.csv"));
    };
    pane->exportCsv();
    ASSERT_TRUE(vorlune::test::waitUntil([&] { return finished.size() == 2; }, 10000));
    EXPECT_EQ(finished.last(), false);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Vorlune could not write " + dir.filePath("missing-folder/export.csv")));

    pane->chooseExportFile = [](QWidget *, const QString &) { return std::optional<QString>(); };
    pane->exportCsv(); // cancelled: nothing runs
    EXPECT_FALSE(pane->isExporting());
}

TEST(DayChartTest, TheModuleIsLoadedOnceAndDrawsTheBarsItIsGiven)
{
    const vorlune::app::DayChart *chart = vorlune::app::DayChart::get();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(vorlune::app::DayChart::get(), chart);
    std::unique_ptr<QWidget> view(chart->make(nullptr));
    auto *chartView = qobject_cast<QChartView *>(view.get());
    ASSERT_NE(chartView, nullptr);
    // The amounts go in as seconds. The largest is 1200, far below two hours, so the bars are in
    // minutes: 1200 / 60 = 20 for Tuesday. The two lists become two bar sets, and the colour goes
    // to the first.
    chart->show(view.get(), QStringLiteral("Per day"), {QStringLiteral("Mon"), QStringLiteral("Tue")}, {600, 1200},
                {60, 0}, Qt::red);
    const auto series = chartView->chart()->series();
    ASSERT_EQ(series.size(), 1);
    const auto *bars = qobject_cast<QStackedBarSeries *>(series.first());
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->barSets().size(), 2);
    EXPECT_EQ(bars->barSets()[0]->at(1), 20.0); // minutes active on Tuesday
    EXPECT_EQ(bars->barSets()[0]->color(), QColor(Qt::red));
}
