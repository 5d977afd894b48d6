#include "Vorlune/tracking/TrackingReportView.h"

#include "Vorlune/settings/SettingsForm.h"
#include "Vorlune/tracking/TrackingPane.h"
#include "Vorlune/widgets/Palette.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QStackedBarSeries>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace vorlune::app {

namespace {

constexpr int keyRole = Qt::UserRole + 1;
// A desktop row's total over the greatest total of the range, 0 to 1.
constexpr int barRole = Qt::UserRole + 2;
constexpr int barHeight = 5;

// Draws a desktop row with its bar under the name: the row with the greatest total
// spans the whole width, the others in proportion, never thinner than 2 points.
class RowBarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (!index.parent().isValid())
            size.rheight() += barHeight + 3;
        return size;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.parent().isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem text(option);
        text.rect.setBottom(option.rect.bottom() - barHeight - 3);
        QStyledItemDelegate::paint(painter, text, index);
        const QVariant share = index.sibling(index.row(), 0).data(barRole);
        if (index.column() != 0 || !share.isValid())
            return;
        const QRect row = option.rect.adjusted(4, 0, -4, 0);
        const double width = std::max(2.0, row.width() * share.toDouble());
        QColor fill = Palette::accent();
        fill.setAlphaF(0.5F);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(QRectF(row.left(), option.rect.bottom() - barHeight - 1, width, barHeight), 3, 3);
        painter->restore();
    }
};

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
    // Room for the title, the legend and an axis whose labels do not crowd.
    view->setMinimumHeight(280);
    return view;
}

// Bars of active and idle time, one per category, in minutes under two hours and
// in hours from there.
QChart *barChart(const QString &title, const QStringList &categories, const QList<double> &active,
                 const QList<double> &idle)
{
    double greatest = 0;
    for (qsizetype i = 0; i < categories.size(); ++i)
        greatest = std::max(greatest, active[i] + idle[i]);
    const bool hours = greatest >= 2 * 3600.0;
    const double unit = hours ? 3600.0 : 60.0;

    auto *chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto *series = new QStackedBarSeries;
    auto *activeSet = new QBarSet(QStringLiteral("Active"));
    activeSet->setColor(Palette::accent());
    auto *idleSet = new QBarSet(QStringLiteral("Idle"));
    QColor faint = Palette::accent();
    faint.setAlphaF(0.35);
    idleSet->setColor(faint);
    for (qsizetype i = 0; i < categories.size(); ++i) {
        *activeSet << active[i] / unit;
        *idleSet << idle[i] / unit;
    }
    series->append(activeSet);
    series->append(idleSet);
    chart->addSeries(series);
    auto *names = new QBarCategoryAxis;
    names->append(categories);
    auto *amount = new QValueAxis;
    amount->setTitleText(hours ? QStringLiteral("Hours") : QStringLiteral("Minutes"));
    // A few minutes of data still gets five whole steps, never repeated labels.
    amount->setRange(0, std::max(greatest / unit, 5.0));
    amount->setTickCount(6);
    amount->applyNiceNumbers();
    const double step = (amount->max() - amount->min()) / std::max(1, amount->tickCount() - 1);
    amount->setLabelFormat(step == std::floor(step) ? QStringLiteral("%.0f") : QStringLiteral("%.1f"));
    chart->addAxis(names, Qt::AlignBottom);
    chart->addAxis(amount, Qt::AlignLeft);
    series->attachAxis(names);
    series->attachAxis(amount);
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
    m_dayChart = chartView(this);
    layout->addWidget(m_dayChart);

    m_desktops = list({QStringLiteral("Desktop"), QStringLiteral("Active"), QStringLiteral("Idle")}, 160, this);
    layout->addWidget(m_desktops);
    m_empty = secondaryLabel(QStringLiteral("Nothing recorded in this range yet."), TextStyle::subheadline, this);
    layout->addWidget(m_empty);

    m_sessionList = list({QStringLiteral("Sessions"), QStringLiteral("State"), QStringLiteral("Length")}, 120, this);
    m_sessionList->hide();
    layout->addWidget(m_sessionList);

    connect(m_desktops, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { rowClicked(item); });
    m_desktops->setItemDelegate(new RowBarDelegate(m_desktops));
    replaceChart(m_dayChart, new QChart);
}

void TrackingReportView::showReport(const TrackingReport &report, const std::vector<TrackingSession> &sessions,
                              const QDateTime &now)
{

    m_desktops->clear();
    double greatest = 1;
    for (const UsageRow &row : report.desktops)
        greatest = std::max(greatest, row.active + row.idle);
    for (const UsageRow &row : report.desktops) {
        auto *item = new QTreeWidgetItem(m_desktops, {row.spaceName, TrackingPane::durationText(row.active), TrackingPane::durationText(row.idle)});
        item->setData(0, keyRole, row.spaceKey);
        item->setData(0, barRole, (row.active + row.idle) / greatest);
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
    QChart *chart = barChart(QStringLiteral("Per day"), days, active, idle);
    replaceChart(m_dayChart, chart);
    connect(chart, &QChart::plotAreaChanged, this, &TrackingReportView::fitDayLabels);
    fitDayLabels();
}

void TrackingReportView::fitDayLabels()
{
    QChart *chart = m_dayChart->chart();
    const auto axes = chart ? chart->axes(Qt::Horizontal) : QList<QAbstractAxis *>();
    auto *days = axes.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis *>(axes.first());
    if (!days || days->count() == 0)
        return;
    // Each day's label has its share of the width; where one does not fit, none shows.
    const QFontMetrics metrics(days->labelsFont());
    int widest = 0;
    for (const QString &label : days->categories())
        widest = std::max(widest, metrics.horizontalAdvance(label));
    const double share = chart->plotArea().width() / days->count();
    days->setLabelsVisible(widest + 4 <= share);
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
