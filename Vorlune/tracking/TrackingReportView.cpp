#include "Vorlune/tracking/TrackingReportView.h"

#include "Vorlune/settings/SettingsForm.h"
#include "Vorlune/tracking/TrackingPane.h"
#include "Vorlune/widgets/Palette.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QLocale>
#include <QStackedBarSeries>
#include <QTreeWidget>
#include <QValueAxis>
#include <QVBoxLayout>

namespace vorlune::app {

namespace {

constexpr int keyRole = Qt::UserRole + 1;

// A list whose first column takes the width the others leave.
QTreeWidget *list(const QStringList &headers, int minimumHeight, QWidget *parent)
{
    auto *tree = new QTreeWidget(parent);
    tree->setColumnCount(int(headers.size()));
    tree->setHeaderLabels(headers);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->header()->setStretchLastSection(false);
    tree->setRootIsDecorated(false);
    tree->setMinimumHeight(minimumHeight);
    return tree;
}

QChartView *chartView(QWidget *parent)
{
    auto *view = new QChartView(parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(200);
    return view;
}

// Bars of active and idle hours, one per category.
template <typename Series>
QChart *barChart(const QString &title, const QStringList &categories, const QList<double> &active,
                 const QList<double> &idle, Qt::Orientation valueAxis)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto *series = new Series;
    auto *activeSet = new QBarSet(QStringLiteral("Active"));
    activeSet->setColor(Palette::accent());
    auto *idleSet = new QBarSet(QStringLiteral("Idle"));
    QColor faint = Palette::accent();
    faint.setAlphaF(0.35);
    idleSet->setColor(faint);
    for (qsizetype i = 0; i < categories.size(); ++i) {
        *activeSet << active[i] / 3600.0;
        *idleSet << idle[i] / 3600.0;
    }
    series->append(activeSet);
    series->append(idleSet);
    chart->addSeries(series);
    auto *names = new QBarCategoryAxis;
    names->append(categories);
    auto *hours = new QValueAxis;
    hours->setTitleText(QStringLiteral("Hours"));
    hours->setLabelFormat(QStringLiteral("%.1f"));
    hours->setMin(0);
    chart->addAxis(names, valueAxis == Qt::Vertical ? Qt::AlignBottom : Qt::AlignLeft);
    chart->addAxis(hours, valueAxis == Qt::Vertical ? Qt::AlignLeft : Qt::AlignBottom);
    series->attachAxis(names);
    series->attachAxis(hours);
    return chart;
}

void replaceChart(QChartView *view, QChart *chart)
{
    QChart *old = view->chart();
    view->setChart(chart);
    delete old;
}

} // namespace

TrackingReportView::TrackingReportView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *charts = new QHBoxLayout;
    m_dayChart = chartView(this);
    m_desktopChart = chartView(this);
    charts->addWidget(m_dayChart, 1);
    charts->addWidget(m_desktopChart, 1);
    layout->addLayout(charts);

    m_desktops = list({QStringLiteral("Desktop"), QStringLiteral("Active"), QStringLiteral("Idle")}, 160, this);
    layout->addWidget(m_desktops);
    m_empty = secondaryLabel(QStringLiteral("Nothing recorded in this range yet."), TextStyle::subheadline, this);
    layout->addWidget(m_empty);

    m_sessionList = list({QStringLiteral("Sessions"), QStringLiteral("State"), QStringLiteral("Length")}, 120, this);
    m_sessionList->hide();
    layout->addWidget(m_sessionList);

    connect(m_desktops, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { rowClicked(item); });
    replaceChart(m_dayChart, new QChart);
    replaceChart(m_desktopChart, new QChart);
}

void TrackingReportView::showReport(const TrackingReport &report, const std::vector<TrackingSession> &sessions,
                              const QDateTime &now)
{

    m_desktops->clear();
    for (const UsageRow &row : report.desktops) {
        auto *item = new QTreeWidgetItem(m_desktops, {row.spaceName, TrackingPane::durationText(row.active), TrackingPane::durationText(row.idle)});
        item->setData(0, keyRole, row.spaceKey);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setForeground(2, palette().brush(QPalette::PlaceholderText));
        for (const UsageRow &app : report.applications) {
            if (app.spaceKey != row.spaceKey)
                continue;
            auto *line = new QTreeWidgetItem(item, {QStringLiteral("    ") + app.appName.value_or(QStringLiteral("Unknown")),
                                                    TrackingPane::durationText(app.active)});
            line->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            for (int column = 0; column < 2; ++column)
                line->setForeground(column, palette().brush(QPalette::PlaceholderText));
        }
        item->setExpanded(m_expandedSpace == row.spaceKey);
    }
    m_desktops->setVisible(!report.desktops.empty());
    m_empty->setVisible(report.desktops.empty());

    m_sessionList->clear();
    for (size_t i = 0; i < sessions.size() && i < size_t(shownSessions); ++i) {
        const TrackingSession &session = sessions[i];
        const double length = double(session.startedAt.msecsTo(session.endedAt.value_or(now))) / 1000.0;
        auto *item = new QTreeWidgetItem(m_sessionList, {session.name, session.state, TrackingPane::durationText(length)});
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    m_sessionList->setVisible(!sessions.empty());
    showCharts(report);
}

void TrackingReportView::showCharts(const TrackingReport &report)
{
    QStringList days;
    QList<double> active;
    QList<double> idle;
    const bool longRange = report.days.size() > 7;
    for (const TrackingReport::Day &day : report.days) {
        days << (longRange ? QString::number(day.date.day()) : QLocale().toString(day.date, QStringLiteral("ddd d")));
        active << day.active;
        idle << day.idle;
    }
    replaceChart(m_dayChart, barChart<QStackedBarSeries>(QStringLiteral("Per day"), days, active, idle, Qt::Vertical));

    QStringList desktops;
    QList<double> desktopActive;
    QList<double> desktopIdle;
    // Largest at the top: a horizontal chart draws its first category at the bottom.
    const qsizetype shown = std::min<qsizetype>(qsizetype(report.desktops.size()), chartedDesktops);
    for (qsizetype i = shown - 1; i >= 0; --i) {
        const UsageRow &row = report.desktops[size_t(i)];
        // The axis merges equal names: two desktops of one name stay apart.
        QString name = row.spaceName;
        for (int n = 2; desktops.contains(name); ++n)
            name = row.spaceName + QStringLiteral(" (%1)").arg(n);
        desktops << name;
        desktopActive << row.active;
        desktopIdle << row.idle;
    }
    replaceChart(m_desktopChart, barChart<QHorizontalStackedBarSeries>(QStringLiteral("Per desktop"), desktops,
                                                                       desktopActive, desktopIdle, Qt::Horizontal));
}

void TrackingReportView::rowClicked(QTreeWidgetItem *item)
{
    if (!item || item->parent())
        return;
    const QString key = item->data(0, keyRole).toString();
    m_expandedSpace = m_expandedSpace == key ? std::nullopt : std::optional<QString>(key);
    for (int i = 0; i < m_desktops->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = m_desktops->topLevelItem(i);
        row->setExpanded(m_expandedSpace == row->data(0, keyRole).toString());
    }
}

} // namespace vorlune::app
