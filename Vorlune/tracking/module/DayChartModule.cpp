// The module behind DayChart: the only code that links Qt Charts.
#include "Vorlune/tracking/DayChart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFontMetrics>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace vorlune::app {

namespace {

QWidget *chartView(QWidget *parent)
{
    auto *view = new QChartView(parent);
    view->setRenderHint(QPainter::Antialiasing);
    // Room for the title, the legend and an axis whose labels do not crowd.
    view->setMinimumHeight(280);
    view->setChart(new QChart);
    return view;
}

// Both lists must be at least as long as the categories, whose count drives the indexing. The
// chart comes back without an owner, and the caller must place it in a view.
QChart *barChart(const QString &title, const QStringList &categories, const QList<double> &active,
                 const QList<double> &idle, const QColor &accent)
{
    double greatest = 0;
    for (qsizetype i = 0; i < categories.size(); ++i)
        greatest = std::max(greatest, active[i] + idle[i]);
    // The greatest day, active and idle together, picks one unit for the whole chart: 5400 + 1800
    // seconds reach 7200 and give hours, while 7199 stays in minutes.
    const bool hours = greatest >= 2 * 3600.0;
    const double unit = hours ? 3600.0 : 60.0;

    auto *chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto *series = new QStackedBarSeries;
    auto *activeSet = new QBarSet(QStringLiteral("Active"));
    activeSet->setColor(accent);
    auto *idleSet = new QBarSet(QStringLiteral("Idle"));
    QColor faint = accent;
    faint.setAlphaF(0.35);
    idleSet->setColor(faint);
    for (qsizetype i = 0; i < categories.size(); ++i) {
        *activeSet << active[i] / unit;
        *idleSet << idle[i] / unit;
    }
    // The set appended first lies at the bottom of the stack, so idle time sits on top of active
    // time.
    series->append(activeSet);
    series->append(idleSet);
    chart->addSeries(series);
    auto *names = new QBarCategoryAxis;
    names->append(categories);
    auto *amount = new QValueAxis;
    amount->setTitleText(hours ? QStringLiteral("Hours") : QStringLiteral("Minutes"));
    // A few minutes of data still gets five whole steps, never repeated labels.
    amount->setRange(0, std::max(greatest / unit, 5.0));
    // Six ticks bound five steps. applyNiceNumbers may change both the range and the tick count,
    // so the step is worked out only afterwards: a step of 1 is labelled without decimals, one of
    // 0.5 with one decimal.
    amount->setTickCount(6);
    amount->applyNiceNumbers();
    const double step = (amount->max() - amount->min()) / std::max(1, amount->tickCount() - 1);
    amount->setLabelFormat(step == std::floor(step) ? QStringLiteral("%.0f") : QStringLiteral("%.1f"));
    // The axes must belong to the chart before the series can be attached to them.
    chart->addAxis(names, Qt::AlignBottom);
    chart->addAxis(amount, Qt::AlignLeft);
    series->attachAxis(names);
    series->attachAxis(amount);
    return chart;
}

// Shows the categories' labels only while each fits its bar.
void fitLabels(QChart *chart)
{
    const auto axes = chart->axes(Qt::Horizontal);
    auto *days = axes.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis *>(axes.first());
    if (!days || days->count() == 0)
        return;
    // Each day's label has its share of the width; where one does not fit, none shows.
    const QFontMetrics metrics(days->labelsFont());
    int widest = 0;
    for (const QString &label : days->categories())
        widest = std::max(widest, metrics.horizontalAdvance(label));
    // With 700 points for 7 days each label has 100: one 96 wide still fits with its 4 points of
    // margin, while one of 97 hides them all.
    const double share = chart->plotArea().width() / days->count();
    days->setLabelsVisible(widest + 4 <= share);
}

// A widget that is not a chart view is left as it is. Otherwise a new chart is built for each call
// and replaces the one shown.
void show(QWidget *widget, const QString &title, const QStringList &categories, const QList<double> &active,
          const QList<double> &idle, const QColor &accent)
{
    auto *view = qobject_cast<QChartView *>(widget);
    if (!view)
        return;
    QChart *chart = barChart(title, categories, active, idle, accent);
    QChart *old = view->chart();
    view->setChart(chart);
    // setChart hands the previous chart back to the caller, so it is deleted here, once the view
    // no longer uses it.
    delete old;
    // The chart is also the connection's context, so the connection ends with it. The direct call
    // below covers the size the chart has already.
    QObject::connect(chart, &QChart::plotAreaChanged, chart, [chart] { fitLabels(chart); });
    fitLabels(chart);
}

const DayChart table{chartView, show};

} // namespace

} // namespace vorlune::app

// C linkage keeps the symbol's name unmangled, and default visibility exports it from the library.
// The table is static, so the pointer holds while the library stays loaded.
extern "C" __attribute__((visibility("default"))) const vorlune::app::DayChart *vorlune_day_chart()
{
    return &vorlune::app::table;
}
