/*
 * Shows one range of tracked time as a chart, a tree of desktops with their applications as child
 * rows, and a list of sessions. showReport rebuilds both lists from the data it is given and then
 * passes the days to the chart. Each desktop row carries its key and its share of the greatest
 * total in item roles: the delegate paints the bar from the share, and the click handler finds the
 * row by the key. The one open desktop is remembered by key, not by item, so it stays open when
 * the rows are rebuilt.
 */
#include "Vorlune/tracking/TrackingReportView.h"

#include "Vorlune/widgets/SecondaryLabel.h"
#include "Vorlune/tracking/DayChart.h"
#include "Vorlune/tracking/TrackingPane.h"
#include "Vorlune/widgets/Palette.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vorlune::app {

namespace {

// The desktop's spaceKey, set on column 0 of desktop rows; application rows carry none.
constexpr int keyRole = Qt::UserRole + 1;
// A desktop row's total over the greatest total of the range, 0 to 1.
constexpr int barRole = Qt::UserRole + 2;
// sizeHint and paint both count on this height plus 3 points of gap, so a desktop row grows by the
// same 8 points that its text gives up.
constexpr int barHeight = 5;

// Draws a desktop row with its bar under the name: the row with the greatest total
// spans the whole width, the others in proportion, never thinner than 2 points.
class RowBarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A row without a parent is a desktop and gets the extra 8 points; application rows keep the
    // standard height.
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
        // With a row whose bottom is 39, the text ends at 31 and the bar runs from 33 to 38, so
        // the two never overlap.
        text.rect.setBottom(option.rect.bottom() - barHeight - 3);
        QStyledItemDelegate::paint(painter, text, index);
        // The share lies on column 0 only, so it is read from there whichever column is being
        // painted. The other columns shorten their text too, which keeps it level with the name,
        // but draw no bar.
        const QVariant share = index.sibling(index.row(), 0).data(barRole);
        if (index.column() != 0 || !share.isValid())
            return;
        const QRect row = option.rect.adjusted(4, 0, -4, 0);
        // The full width is that of the first column less 4 points on each side: at 208 points, a
        // share of 0.5 gives a bar of 100. A desktop with no time still gets 2 points.
        const double width = std::max(2.0, row.width() * share.toDouble());
        QColor fill = Palette::accent();
        fill.setAlphaF(0.5F);
        // The view goes on painting other cells with this painter, so the pen, brush and render
        // hint must be put back.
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
    // A tree's header stretches its last column by default, which would take room from column 0.
    tree->header()->setStretchLastSection(false);
    tree->setRootIsDecorated(false);
    tree->setMinimumHeight(minimumHeight);
    return tree;
}

} // namespace

TrackingReportView::TrackingReportView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without the chart module a label takes the chart's place in the same member, so the layout
    // below is the same in both cases.
    if (const DayChart *chart = DayChart::get())
        m_dayChart = chart->make(this);
    else
        m_dayChart = secondaryLabel(QStringLiteral("The chart per day cannot be shown: libvorlune-charts.so or Qt "
                                                   "Charts is missing from this installation."),
                                    TextStyle::subheadline, this);
    layout->addWidget(m_dayChart);

    m_desktops = list({QStringLiteral("Desktop"), QStringLiteral("Active"), QStringLiteral("Idle")}, 160, this);
    m_desktops->setAccessibleName(QStringLiteral("Time per desktop"));
    layout->addWidget(m_desktops);
    m_empty = secondaryLabel(QStringLiteral("Nothing recorded in this range yet."), TextStyle::subheadline, this);
    layout->addWidget(m_empty);

    m_sessionList = list({QStringLiteral("Sessions"), QStringLiteral("State"), QStringLiteral("Length")}, 120, this);
    m_sessionList->setAccessibleName(QStringLiteral("Sessions"));
    m_sessionList->hide();
    layout->addWidget(m_sessionList);

    connect(m_desktops, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { rowClicked(item); });
    // The view does not take ownership of a delegate; the parent given here deletes it along with
    // the list.
    m_desktops->setItemDelegate(new RowBarDelegate(m_desktops));
}

void TrackingReportView::showReport(const TrackingReport &report, const std::vector<TrackingSession> &sessions,
                              const QDateTime &now)
{

    m_desktops->clear();
    // Starting at 1 keeps the division below from dividing by zero when no desktop has any time.
    // Totals of 7200 and 1800 seconds give shares of 1 and 0.25.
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
        // Applications come as one flat list for all desktops, so each desktop picks out its own
        // by key.
        for (const UsageRow &app : report.applications) {
            if (app.spaceKey != row.spaceKey)
                continue;
            // The line has no idle column, and leading spaces set it in under its desktop.
            auto *line = new QTreeWidgetItem(item, {QStringLiteral("    ") + app.appName.value_or(QStringLiteral("Unknown")),
                                                    TrackingPane::durationText(app.active)});
            line->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            for (int column = 0; column < 2; ++column)
                line->setForeground(column, palette().brush(QPalette::PlaceholderText));
        }
        // Expanding works only on an item that is already in the tree, which the constructor call
        // above saw to. With no desktop open, the empty optional equals no key and the row stays
        // closed.
        item->setExpanded(m_expandedSpace == row.spaceKey);
    }
    m_desktops->setVisible(!report.desktops.empty());
    m_empty->setVisible(report.desktops.empty());

    m_sessionList->clear();
    // Takes the first ten in the order given; nothing is sorted here, so the caller must pass the
    // newest first.
    for (size_t i = 0; i < sessions.size() && i < size_t(shownSessions); ++i) {
        const TrackingSession &session = sessions[i];
        // A session without an end is measured up to now; 90000 ms become 90.0 seconds.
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
    // Up to seven days are labelled with weekday and number, such as "Mon 14"; a longer range
    // shows only "14" to save width.
    const bool longRange = report.days.size() > 7;
    for (const TrackingReport::Day &day : report.days) {
        days << (longRange ? QString::number(day.date.day()) : QLocale().toString(day.date, QStringLiteral("ddd d")));
        active << day.active;
        idle << day.idle;
    }
    if (const DayChart *chart = DayChart::get())
        chart->show(m_dayChart, QStringLiteral("Per day"), days, active, idle, Palette::accent());
}

void TrackingReportView::rowClicked(QTreeWidgetItem *item)
{
    // A click on an application line changes nothing.
    if (!item || item->parent())
        return;
    const QString key = item->data(0, keyRole).toString();
    // A click on the open desktop closes it; a click on another one replaces it.
    m_expandedSpace = m_expandedSpace == key ? std::nullopt : std::optional<QString>(key);
    // Every row is set, not just the clicked one, so the desktop that was open before closes.
    for (int i = 0; i < m_desktops->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = m_desktops->topLevelItem(i);
        row->setExpanded(m_expandedSpace == row->data(0, keyRole).toString());
    }
}

} // namespace vorlune::app

#include "moc_TrackingReportView.cpp"
