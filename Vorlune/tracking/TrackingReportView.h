#pragma once

#include "core/tracking/TrackingReport.h"
#include "core/tracking/TrackingSession.h"

#include <QDateTime>
#include <QWidget>
#include <optional>

class QChartView;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace vorlune::app {

// Draws one range of tracked time: a bar per day, the desktops with their active and
// idle time and a bar of their share (a click shows a desktop's applications), and
// the newest sessions. It reads nothing itself.
class TrackingReportView : public QWidget {
    Q_OBJECT
public:
    explicit TrackingReportView(QWidget *parent = nullptr);

    // Lengths of running sessions count up to `now`.
    void showReport(const TrackingReport &report, const std::vector<TrackingSession> &sessions, const QDateTime &now);

    QTreeWidget *desktopList() const { return m_desktops; }
    QTreeWidget *sessionList() const { return m_sessionList; }
    QLabel *emptyLabel() const { return m_empty; }
    QChartView *dayChart() const { return m_dayChart; }

    static constexpr int shownSessions = 10;

private:
    void showCharts(const TrackingReport &report);
    void rowClicked(QTreeWidgetItem *item);
    // Shows the days' labels only while each fits its bar.
    void fitDayLabels();

    std::optional<QString> m_expandedSpace;
    QChartView *m_dayChart = nullptr;
    QTreeWidget *m_desktops = nullptr;
    QLabel *m_empty = nullptr;
    QTreeWidget *m_sessionList = nullptr;
};

} // namespace vorlune::app
