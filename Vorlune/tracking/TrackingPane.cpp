/*
 * Builds the time tracking settings and shows the report for a chosen range. Reports are read and
 * CSV files written on worker threads, which get the store pointer and copies of all else they
 * need, while their results come back through future watchers to the pane's thread. A change of
 * range or session calls reload(), which ends in present(). The pane must not go while a worker
 * still uses the store, so its destructor waits for them.
 */
#include "Vorlune/tracking/TrackingPane.h"

#include "Vorlune/widgets/Alerts.h"
#include "Vorlune/widgets/ChoiceButton.h"
#include "Vorlune/widgets/PathQuestion.h"
#include "Vorlune/widgets/SettingRow.h"
#include "Vorlune/widgets/SettingsPane.h"
#include "Vorlune/tracking/TrackingReportView.h"
#include "Vorlune/widgets/ToggleSwitch.h"
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/AppState.h"
#include "core/tracking/IdleMonitor.h"
#include "core/tracking/TrackingStore.h"
#include "core/tracking/UsageSampler.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace vorlune::app {

// Fixed words for the export's file name, as in "Vorlune-last7.csv", apart from the labels shown
// to the user. The empty string is for a value outside the enum.
QString TrackingPane::rawValue(Range range)
{
    switch (range) {
    case Range::today: return QStringLiteral("today");
    case Range::yesterday: return QStringLiteral("yesterday");
    case Range::thisWeek: return QStringLiteral("thisWeek");
    case Range::last7: return QStringLiteral("last7");
    case Range::thisMonth: return QStringLiteral("thisMonth");
    }
    return {};
}

QString TrackingPane::label(Range range)
{
    switch (range) {
    case Range::today: return QStringLiteral("Today");
    case Range::yesterday: return QStringLiteral("Yesterday");
    case Range::thisWeek: return QStringLiteral("This week");
    case Range::last7: return QStringLiteral("Last 7 days");
    case Range::thisMonth: return QStringLiteral("This month");
    }
    return {};
}

// With now at 14:30 on Wednesday the 15th, `yesterday` runs from Tuesday 00:00 to Wednesday 00:00,
// `last7` from 14:30 on the 8th and `thisMonth` from 00:00 on the 1st. All but `yesterday` end at
// now.
std::pair<QDateTime, QDateTime> TrackingPane::dates(Range range, const ReportCalendar &calendar, const QDateTime &now)
{
    const QTimeZone &zone = calendar.timeZone;
    // The day is the one in the calendar's zone, which may differ from the computer's own around
    // midnight.
    const QDate today = now.toTimeZone(zone).date();
    // startOfDay() gives the first moment that exists where a clock change skips midnight. Should
    // it find none, now stands in.
    const auto startOf = [&](QDate day) {
        const QDateTime start = day.startOfDay(zone);
        return start.isValid() ? start : now;
    };
    switch (range) {
    case Range::today: return {startOf(today), now};
    case Range::yesterday: return {startOf(today.addDays(-1)), startOf(today)};
    case Range::thisWeek: return {startOf(calendar.startOfWeek(today)), now};
    // Seven days back at the same clock time, not from midnight; across a clock change that is not
    // exactly 168 hours.
    case Range::last7: return {now.toTimeZone(zone).addDays(-7), now};
    case Range::thisMonth: return {startOf(QDate(today.year(), today.month(), 1)), now};
    }
    return {now, now};
}

// Seconds are cut off, not rounded: 3599 gives "59m", 3600 gives "1h 00m" and 5399, which is 89
// whole minutes, gives "1h 29m".
QString TrackingPane::durationText(double seconds)
{
    const qint64 minutes = qint64(seconds / 60.0);
    if (minutes < 60)
        return QString::number(minutes) + u'm';
    return QString::asprintf("%lldh %02lldm", minutes / 60, minutes % 60);
}

QString TrackingPane::thresholdText(double seconds)
{
    return QString::number(qint64(seconds / 60.0)) + QStringLiteral(" min");
}

// The base class is initialised first, so it reads `services.settings` before `services` is moved
// from.
TrackingPane::TrackingPane(Services services, QWidget *parent)
    : SettingsPane(services.settings, parent)
    , m_services(std::move(services))
{
    // Held in a member so that another way to choose the file can be put in its place; an answer
    // without a path ends the export quietly.
    chooseExportFile = [](QWidget *owner, const QString &proposedName) {
        return askForPath(owner, QStringLiteral("Export tracked time"), PathKind::fileToSave, proposedName,
                          QStringLiteral("CSV files (*.csv)"));
    };
    showError = [this](const QString &message) {
        const QString title = QStringLiteral("Could not export");
        LiveAlerts().post({title, message, title}, window());
    };

    AppSettings &settings = m_services.settings;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);

    m_tracking = toggle(QStringLiteral("Track time per desktop"), [this](bool on) { setTracking(on); });
    showChecked(*m_tracking, settings.trackTime());
    layout->addWidget(new SettingRow(QStringLiteral("Records how long you spend on each desktop and in each app there. "
                                                    "Everything stays on this computer in a local database."),
                                     m_tracking, this));
    m_threshold = boundSlider(m_settings, QStringLiteral("Count as idle after"), 60, 1800, 30, &TrackingPane::thresholdText, 56,
                              &AppSettings::setIdleThreshold);
    m_threshold->setValue(settings.idleThreshold());
    layout->addWidget(m_threshold);

    auto *session = new QGroupBox(QStringLiteral("Session"), this);
    auto *sessionRow = new QHBoxLayout(session);
    m_sessionName = new QLineEdit(session);
    m_sessionName->setPlaceholderText(QStringLiteral("Session name (for example a client)"));
    m_sessionName->setAccessibleName(QStringLiteral("Session name"));
    sessionRow->addWidget(m_sessionName, 1);
    auto *start = new QPushButton(QStringLiteral("Start"), session);
    auto *pause = new QPushButton(QStringLiteral("Pause"), session);
    auto *stop = new QPushButton(QStringLiteral("Stop"), session);
    for (QPushButton *button : {start, pause, stop}) {
        // As wide as their word: the name field keeps the room for its placeholder.
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 24);
        button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        button->setMaximumWidth(button->minimumWidth());
        sessionRow->addWidget(button);
    }
    layout->addWidget(session);

    auto *rangeRow = new QHBoxLayout;
    m_ranges = new QButtonGroup(this);
    for (const Range range : allRanges) {
        auto *button = new ChoiceButton(label(range), this);
        button->setChecked(range == m_range);
        // The range itself is the button's id: setRange() finds the button by it, and the toggle
        // handler turns it back into a range.
        m_ranges->addButton(button, int(range));
        rangeRow->addWidget(button);
    }
    rangeRow->addStretch(1);
    layout->addLayout(rangeRow);
    // The export on a line of its own, so the ranges fit the window's smallest size.
    auto *exportRow = new QHBoxLayout;
    exportRow->addStretch(1);
    m_export = new QToolButton(this);
    m_export->setText(QStringLiteral("Export CSV"));
    m_export->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_export);
    m_includeApps = menu->addAction(QStringLiteral("Include app details"));
    m_includeApps->setCheckable(true);
    m_includeApps->setChecked(true);
    QMenu *grouping = menu->addMenu(QStringLiteral("Group by"));
    auto *groups = new QActionGroup(grouping);
    QAction *byDay = grouping->addAction(QStringLiteral("Day"));
    m_byWeek = grouping->addAction(QStringLiteral("Week"));
    for (QAction *action : {byDay, m_byWeek}) {
        action->setCheckable(true);
        groups->addAction(action);
    }
    // The two actions exclude each other, so exportCsv() needs to ask only `m_byWeek`.
    byDay->setChecked(true);
    menu->addAction(QStringLiteral("Save\u2026"), this, &TrackingPane::exportCsv);
    m_export->setMenu(menu);
    exportRow->addWidget(m_export);
    layout->addLayout(exportRow);

    m_view = new TrackingReportView(this);
    layout->addWidget(m_view, 1);

    connect(start, &QPushButton::clicked, this, &TrackingPane::startSession);
    connect(pause, &QPushButton::clicked, this, &TrackingPane::pauseSession);
    connect(stop, &QPushButton::clicked, this, &TrackingPane::stopSession);
    // A range shown by setRange() is already the one chosen.
    connect(m_ranges, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on && Range(id) != m_range)
            setRange(Range(id));
    });
    // Comes last: without a store, reload() calls present() at once, which needs `m_view`.
    reload();
}

TrackingPane::~TrackingPane()
{
    // Told to stop before the waiting starts, so an export ends at its next piece rather than
    // running to its end. Loads have no such flag and are waited out in full.
    if (m_exportCancelled)
        *m_exportCancelled = true;
    for (QFuture<Loaded> &load : m_earlierLoads)
        load.waitForFinished();
    if (m_loading)
        m_loading->waitForFinished();
    if (m_exporting)
        m_exporting->waitForFinished();
}

// Takes over settings changed elsewhere, but leaves a control the user is handling alone, so it
// does not jump under the pointer.
void TrackingPane::sync()
{
    AppSettings &settings = m_services.settings;
    if (!isBeingEdited(m_tracking))
        showChecked(*m_tracking, settings.trackTime());
    if (!isBeingEdited(m_threshold))
        m_threshold->setValue(settings.idleThreshold());
}

void TrackingPane::setRange(Range range)
{
    // Set before the button is checked: the toggle that follows then finds the range already
    // chosen and does not call back here for a second reload.
    m_range = range;
    if (QAbstractButton *button = m_ranges->button(int(range)))
        button->setChecked(true);
    reload();
}

bool TrackingPane::isLoading() const
{
    return m_loading && m_loading->isRunning();
}

bool TrackingPane::isExporting() const
{
    return m_exporting && m_exporting->isRunning();
}

void TrackingPane::reload()
{
    TrackingStore *store = m_services.tracking;
    // Nothing to read: an empty report is shown, and `reloaded` is emitted before this call
    // returns.
    if (!store) {
        present({});
        return;
    }
    // Fixed here, on the pane's thread, so the worker touches neither the clock nor any member.
    const auto [from, to] = dates(m_range, calendar, clock->wallNow());
    // Each load remembers its number. If "Today" is load 4 and "This week" is picked before it
    // ends, load 5 is the newest and the result of 4 is dropped.
    const quint64 generation = ++m_generation;
    // A reload under way finishes in the background; only the newest is shown.
    if (m_loading && m_loading->isRunning())
        m_earlierLoads.append(m_loading->future());
    // Finished loads need no waiting for; without this the list would grow with each reload that
    // overtakes another.
    m_earlierLoads.removeIf([](const QFuture<Loaded> &load) { return load.isFinished(); });
    auto watcher = std::make_unique<QFutureWatcher<Loaded>>();
    // Connected before the future is set, so the end of even a very quick load is not missed. The
    // signal comes through the event loop, when `m_loading` already holds this watcher.
    connect(watcher.get(), &QFutureWatcherBase::finished, this, [this, generation] {
        if (generation == m_generation && m_loading)
            present(m_loading->result());
    });
    watcher->setFuture(QtConcurrent::run([store, from, to, calendar = calendar] {
        Loaded loaded;
        // The report and the sessions fail separately: one that cannot be read stays unset, and
        // present() shows it as empty beside the other.
        if (auto report = TrackingReport::build(*store, from, to, calendar))
            loaded.report = std::move(*report);
        if (auto sessions = store->recentSessions(TrackingReportView::shownSessions))
            loaded.sessions = std::move(*sessions);
        return loaded;
    }));
    // Destroys the watcher before it, but not its task, which runs on and is followed through
    // `m_earlierLoads`.
    m_loading = std::move(watcher);
}

void TrackingPane::present(const Loaded &loaded)
{
    m_report = loaded.report.value_or(TrackingReport{});
    m_sessions = loaded.sessions.value_or(std::vector<TrackingSession>{});
    m_view->showReport(m_report, m_sessions, clock->wallNow());
    emit reloaded();
}

// The setting is stored first, then the idle monitor starts or stops to match. Switching off also
// suspends the sampler, where there is one.
void TrackingPane::setTracking(bool on)
{
    m_services.settings.setTrackTime(on);
    if (on) {
        m_services.idleMonitor.start(AppState::idlePollInterval);
        m_services.updateTrackingInput();
    } else {
        m_services.idleMonitor.stop();
        if (UsageSampler *sampler = m_services.sampler)
            (void)sampler->suspend();
    }
    // Needed when the call did not come from the switch itself, which would otherwise show the old
    // state.
    if (m_tracking->isChecked() != on)
        showChecked(*m_tracking, on);
}

void TrackingPane::startSession()
{
    if (UsageSampler *sampler = m_services.sampler) {
        const QString name = m_sessionName->text();
        (void)sampler->startSession(name.isEmpty() ? QStringLiteral("Session") : name);
    }
    // Reads the sessions again so the list shows the new state; pausing and stopping do the same.
    reload();
}

void TrackingPane::pauseSession()
{
    if (UsageSampler *sampler = m_services.sampler)
        (void)sampler->pauseSession();
    reload();
}

void TrackingPane::stopSession()
{
    if (UsageSampler *sampler = m_services.sampler)
        (void)sampler->stopSession();
    reload();
}

void TrackingPane::exportCsv()
{
    TrackingStore *store = m_services.tracking;
    // One export at a time: a second would replace the watcher and the cancel flag the first still
    // relies on.
    if (!store || isExporting())
        return;
    // Taken before the file question, so the time spent choosing a name does not move the end of
    // the range.
    const auto [from, to] = dates(m_range, calendar, clock->wallNow());
    const auto path = chooseExportFile(this, QStringLiteral("Vorlune-") + rawValue(m_range) + QStringLiteral(".csv"));
    if (!path)
        return;
    const bool includeApps = m_includeApps->isChecked();
    const CsvGrouping grouping = m_byWeek->isChecked() ? CsvGrouping::week : CsvGrouping::day;

    // A new flag for each export, shared by the worker, the Cancel button and the destructor;
    // shared ownership keeps it alive for whichever needs it last.
    m_exportCancelled = std::make_shared<std::atomic_bool>(false);
    delete m_progress;
    // Minimum and maximum both 0 show a busy bar, as the amount of work is not known ahead.
    m_progress = new QProgressDialog(QStringLiteral("Exporting tracked time\u2026"), QStringLiteral("Cancel"), 0, 0, this);
    m_progress->setWindowTitle(QStringLiteral("Export CSV"));
    // An export done within half a second shows no dialog at all.
    m_progress->setMinimumDuration(500);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    connect(m_progress, &QProgressDialog::canceled, this, [cancelled = m_exportCancelled] { *cancelled = true; });

    m_exporting = std::make_unique<QFutureWatcher<std::optional<QString>>>();
    connect(m_exporting.get(), &QFutureWatcherBase::finished, this, [this] {
        const std::optional<QString> failure = m_exporting->result();
        // The worker returns no failure for a cancelled export either, so the flag has to tell the
        // two apart.
        const bool written = !failure && !*m_exportCancelled;
        if (m_progress) {
            m_progress->hide();
            m_progress->deleteLater();
            m_progress = nullptr;
        }
        if (failure)
            showError(*failure);
        emit exportFinished(written);
    });
    // Everything is captured by value, so later changes to the range, the menu or the calendar do
    // not reach an export under way.
    m_exporting->setFuture(QtConcurrent::run([store, from, to, includeApps, grouping, calendar = calendar,
                                              path = *path, cancelled = m_exportCancelled]() -> std::optional<QString> {
        // Each line goes to the file as it is made; the file takes the place of the
        // one chosen only once it is whole.
        QSaveFile file(path);
        const auto writeFailed = [&] {
            return QStringLiteral("Vorlune could not write %1: %2").arg(path, file.errorString());
        };
        if (!file.open(QIODevice::WriteOnly))
            return writeFailed();
        const QByteArray mark = CsvExporter::byteOrderMark();
        // write() returns the bytes taken, or -1 on an error, so anything but the full size counts
        // as failed.
        bool written = file.write(mark) == mark.size();
        const auto exported = CsvExporter::exportStore(*store, from, to, includeApps, grouping, calendar,
                                                       [&](const QString &piece) {
            const QByteArray bytes = piece.toUtf8();
            // Once a write has failed, `written` stays false and later pieces are not written.
            written = written && file.write(bytes) == bytes.size();
            return written && !*cancelled;
        });
        // A read error is reported ahead of a write error, and a cancel without either returns no
        // message, so the user is not shown an error for their own choice.
        if (!exported || !written || *cancelled) {
            std::optional<QString> failure;
            if (!exported)
                failure = QStringLiteral("The tracked time could not be read: ") + exported.error().description();
            else if (!written)
                failure = writeFailed();
            // Drops what was written; a file already at the chosen path stays as it was. The
            // message is made before this, while the file still holds its error.
            file.cancelWriting();
            return failure;
        }
        // The replacing itself can fail too, after all the lines were written, and is reported
        // like a failed write.
        if (!file.commit())
            return writeFailed();
        return std::nullopt;
    }));
}

} // namespace vorlune::app

#include "moc_TrackingPane.cpp"
