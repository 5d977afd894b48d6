#pragma once

#include "Vorlune/widgets/SliderRow.h"
#include "Vorlune/widgets/SettingsPane.h"
#include "core/common/Clock.h"
#include "core/tracking/CsvExporter.h"
#include "core/tracking/ReportCalendar.h"
#include "core/tracking/TrackingReport.h"
#include "core/tracking/TrackingSession.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QAction;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QToolButton;

namespace vorlune {
class IdleMonitor;
class TrackingStore;
class UsageSampler;
} // namespace vorlune

namespace vorlune::app {

class TrackingReportView;

// The Time Tracking page of the settings window: tracking on and off and the idle
// threshold, named sessions, and for a chosen range the active and idle time per
// desktop and per application, with a bar per day and a bar per desktop, the newest
// sessions, and the range's export as CSV. Reads of the database and the export run
// off the main thread; the page shows their results when they arrive.
class TrackingPane : public SettingsPane {
    Q_OBJECT
public:
    enum class Range { today, yesterday, thisWeek, last7, thisMonth };
    static constexpr Range allRanges[] = {Range::today, Range::yesterday, Range::thisWeek, Range::last7,
                                          Range::thisMonth};
    static QString rawValue(Range range);
    static QString label(Range range);
    // The range's start and end for the calendar at `now`.
    static std::pair<QDateTime, QDateTime> dates(Range range, const ReportCalendar &calendar, const QDateTime &now);
    // "45m", "1h 00m", "25h 01m".
    static QString durationText(double seconds);
    // The idle threshold in whole minutes: "5 min".
    static QString thresholdText(double seconds);

    struct Services {
        AppSettings &settings;
        // Absent when the tracking database could not be opened.
        TrackingStore *tracking;
        UsageSampler *sampler;
        IdleMonitor &idleMonitor;
        // Hands the sampler what the user does now.
        std::function<void()> updateTrackingInput;
    };

    explicit TrackingPane(Services services, QWidget *parent = nullptr);
    // Waits for the work under way, which reads the database.
    ~TrackingPane() override;

    // Shows the tracking switch and the idle threshold as stored now.
    void sync() override;

    Range range() const { return m_range; }
    void setRange(Range range);
    // Reads the range, the applications and the sessions again, off the main thread.
    void reload();
    bool isLoading() const;
    const TrackingReport &report() const { return m_report; }
    const std::vector<TrackingSession> &sessions() const { return m_sessions; }

    void setTracking(bool on);
    void startSession();
    void pauseSession();
    void stopSession();
    // Asks where to save the range as CSV, then writes it off the main thread.
    void exportCsv();
    bool isExporting() const;

    // ---- seams; tests replace them ----
    std::shared_ptr<Clock> clock = Clock::system();
    ReportCalendar calendar = ReportCalendar::current();
    // The file to write, proposed under a name; nothing when the user cancels.
    std::function<std::optional<QString>(QWidget *parent, const QString &proposedName)> chooseExportFile;
    std::function<void(const QString &message)> showError;

    // ---- controls, for tests ----
    ToggleSwitch *trackingSwitch() const { return m_tracking; }
    SliderRow *thresholdRow() const { return m_threshold; }
    QLineEdit *sessionField() const { return m_sessionName; }
    TrackingReportView *reportView() const { return m_view; }
    QAction *includeAppsAction() const { return m_includeApps; }
    QAction *weekAction() const { return m_byWeek; }

signals:
    void reloaded();
    void exportFinished(bool written);

private:
    struct Loaded {
        std::optional<TrackingReport> report;
        std::optional<std::vector<TrackingSession>> sessions;
    };
    void present(const Loaded &loaded);

    Services m_services;
    Range m_range = Range::today;
    TrackingReport m_report;
    std::vector<TrackingSession> m_sessions;
    quint64 m_generation = 0;
    std::unique_ptr<QFutureWatcher<Loaded>> m_loading;
    // Loads that a newer one replaced; they still read the database until they end.
    QList<QFuture<Loaded>> m_earlierLoads;
    std::unique_ptr<QFutureWatcher<std::optional<QString>>> m_exporting;
    std::shared_ptr<std::atomic_bool> m_exportCancelled;
    QProgressDialog *m_progress = nullptr;

    ToggleSwitch *m_tracking = nullptr;
    SliderRow *m_threshold = nullptr;
    QLineEdit *m_sessionName = nullptr;
    QButtonGroup *m_ranges = nullptr;
    QToolButton *m_export = nullptr;
    QAction *m_includeApps = nullptr;
    QAction *m_byWeek = nullptr;
    TrackingReportView *m_view = nullptr;
};

} // namespace vorlune::app
