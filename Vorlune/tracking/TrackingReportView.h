#pragma once

#include "core/tracking/TrackingReport.h"
#include "core/tracking/TrackingSession.h"

#include <QDateTime>
#include <QWidget>
#include <optional>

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
    // The chart per day (a QChartView), or what says why it cannot be shown.
    QWidget *dayChart() const { return m_dayChart; }

    static constexpr int shownSessions = 10;

private:
    void showCharts(const TrackingReport &report);
    void rowClicked(QTreeWidgetItem *item);

    std::optional<QString> m_expandedSpace;
    QWidget *m_dayChart = nullptr;
    QTreeWidget *m_desktops = nullptr;
    QLabel *m_empty = nullptr;
    QTreeWidget *m_sessionList = nullptr;
};

} // namespace vorlune::app
