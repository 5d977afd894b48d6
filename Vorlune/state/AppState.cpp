#include "Vorlune/state/AppState.h"

#include <QThreadPool>

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/FrontmostApplication.h"
#include "Vorlune/input/GlobalShortcuts.h"
#include "Vorlune/state/SystemLog.h"
#include "Vorlune/widgets/Toast.h"
#include "core/automations/AutomationRunner.h"
#include "core/automations/AutomationStore.h"
#include "core/automations/AutomationTriggerWatcher.h"
#include "core/automations/DBusNotificationSender.h"
#include "core/automations/NotificationScheduler.h"
#include "core/automations/SystemActionExecutor.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/catalog/NameStore.h"
#include "core/spaces/DisplayHelpers.h"
#include "core/spaces/LiveSpaceProvider.h"
#include "core/spaces/PrivateApi.h"
#include "core/spaces/SessionState.h"
#include "core/switching/SpaceSwitcher.h"
#include "core/tracking/IdleMonitor.h"
#include "core/tracking/NotesStore.h"
#include "core/common/Clock.h"
#include "core/tracking/TrackingStore.h"
#include "core/tracking/UsageSampler.h"
#include "core/spaces/SystemEvents.h"
#include "core/spaces/WindowPictureSource.h"

#include <QCoreApplication>
#include <QTimer>
#include <cmath>

namespace vorlune::app {

namespace {

// The programmatic form of a failure for the log, not the sentence for the user.
QString failureCaseName(const SwitchFailure &failure)
{
    if (failure.isCancelled())
        return QStringLiteral("cancelled");
    if (const auto provider = failure.providerError())
        return provider->description();
    const SwitchError error = *failure.switchError();
    switch (error.kind()) {
    case SwitchError::Kind::notLanded:
        return QStringLiteral("notLanded(afterAttempts: %1)").arg(error.attempts());
    case SwitchError::Kind::alreadyThere:
        return QStringLiteral("alreadyThere");
    case SwitchError::Kind::displayAnimating:
        return QStringLiteral("displayAnimating");
    case SwitchError::Kind::missionControlActive:
        return QStringLiteral("missionControlActive");
    case SwitchError::Kind::accessibilityDenied:
        return QStringLiteral("accessibilityDenied");
    case SwitchError::Kind::engineUnavailable:
        return QStringLiteral("engineUnavailable");
    case SwitchError::Kind::targetNotInSnapshot:
        return QStringLiteral("targetNotInSnapshot");
    case SwitchError::Kind::screenLocked:
        return QStringLiteral("screenLocked");
    case SwitchError::Kind::sessionNotOnConsole:
        return QStringLiteral("sessionNotOnConsole");
    }
    return {};
}

QString milliseconds(double seconds)
{
    return QString::number(seconds * 1000.0, 'f', 0);
}

void defaultSchedule(double seconds, QObject *context, std::function<void()> task)
{
    const auto ms = std::chrono::milliseconds(qint64(std::llround(std::max(0.0, seconds) * 1000.0)));
    QTimer::singleShot(ms, context, std::move(task));
}

} // namespace

struct AppState::LinkedSwitch {
    QList<Desktop> group;
    qint64 serial = 0;
    double startedAt = 0;
    std::optional<SwitchResult> first;
    int alreadyThere = 0;
    QList<std::pair<QString, SwitchFailure>> failures;
    SwitchCompletion done;
    qsizetype next = 0;
};

AppState::AppState(AppSettings &settings, AppEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_env(std::move(environment))
    , m_accessibilityGrant(m_env.accessibilityGranted)
{
    if (!m_env.schedule)
        m_env.schedule = &defaultSchedule;
    if (!m_env.showToast)
        m_env.showToast = &Toast::show;
    if (!m_env.clock)
        m_env.clock = Clock::system();
    if (!m_env.secondsSinceInput)
        m_env.secondsSinceInput = [] { return 0.0; };
    if (m_env.namesPath.isEmpty())
        m_env.namesPath = NameStore::defaultPath();
    if (m_env.notesDirectory.isEmpty())
        m_env.notesDirectory = NotesStore::defaultDirectory();
    if (m_env.automationsPath.isEmpty())
        m_env.automationsPath = AutomationStore::defaultPath();
    if (m_env.trackingPath.isEmpty())
        m_env.trackingPath = TrackingStore::defaultUrl();
    Q_ASSERT(m_env.windowServer && m_env.displays && m_env.session);
    if (!m_env.frontmostApplication)
        m_env.frontmostApplication = [server = m_env.windowServer] { return frontmostApplication(*server); };

    // Fields built before the services.
    m_idleMonitor = std::make_unique<IdleMonitor>(300.0, m_env.secondsSinceInput);
    m_heartbeatTimer = std::make_unique<QTimer>();
    if (!m_env.notifications) {
        m_ownNotifications = std::make_unique<DBusNotificationSender>();
        m_env.notifications = m_ownNotifications.get();
    }
    m_notificationScheduler = std::make_unique<NotificationScheduler>(*m_env.notifications);
    m_actionExecutor = std::make_unique<SystemActionExecutor>(*m_notificationScheduler);

    m_store = std::make_unique<NameStore>(m_env.namesPath, NameStore::Options{std::chrono::milliseconds(250), m_env.clock});
    m_privateApi = std::make_unique<PrivateApi>(*m_env.windowServer);
    m_displayHelpers = std::make_unique<DisplayHelpers>(*m_env.displays);
    // The window manager has no overview windows to count; whoever shows the
    // desktop overview sets sessionState().overviewShowing.
    m_sessionState = std::make_unique<SessionState>(*m_env.session);
    m_provider = std::make_shared<LiveSpaceProvider>(*m_privateApi, *m_displayHelpers, true);
    m_provider->clock = m_env.clock;
    // The catalog refreshes once while it is built, before any onRefresh exists.
    m_catalog = std::make_unique<DesktopCatalog>(*m_provider, *m_store, m_settings.displayLinkMode(), m_env.clock);
    m_notes = std::make_unique<NotesStore>(m_env.notesDirectory, m_env.clock);
    m_automations = std::make_unique<AutomationStore>(m_env.automationsPath, m_env.clock);
    m_automationRunner = std::make_unique<AutomationRunner>(*m_automations, *m_actionExecutor);
    m_automationWatcher = std::make_unique<AutomationTriggerWatcher>(*m_automationRunner);

    TrackingStore::Opened tracking = TrackingStore::openOrSetAside(m_env.trackingPath, m_env.clock);
    m_trackingProblem = tracking.problem;
    if (tracking.store) {
        m_tracking = std::move(tracking.store);
        m_sampler = std::make_unique<UsageSampler>(*m_tracking, m_env.clock);
        // Intervals an earlier run left open are closed before this run samples
        // anything; later, recovery would close the interval this run just opened.
        (void)m_sampler->recoverOpenIntervals();
    } else {
        SystemLog::write(QStringLiteral("Tracking unavailable: ")
                         + (tracking.problem ? tracking.problem->reason : QStringLiteral("unknown")));
    }

    DockSwipeConfig dockSwipe;
    dockSwipe.velocity = m_settings.gestureVelocity();
    dockSwipe.stepDelay = 0;
    dockSwipe.positiveIsHigherIndex = true;
    dockSwipe.maxAttempts = 3;
    dockSwipe.restoreCursor = m_settings.restoreCursorAfterSwitch();
    dockSwipe.waitForAnimationUpTo = 0.5;
    dockSwipe.verify.initialWait = 0.12;
    dockSwipe.verify.pollInterval = 0.06;
    dockSwipe.verify.maxPolls = 10;
    m_switcher = std::make_unique<SpaceSwitcher>(m_provider, m_settings.instantSwitching(), dockSwipe,
                                                 m_env.gestureSink, m_env.helperWindowHost, m_env.switchRuntime);
    m_switcher->blockingReason = [session = m_sessionState.get()] { return session->blockingReason(); };
    // The catalog follows the window manager's events, so a switch need not read the desktops again.
    if (m_env.systemEvents)
        m_switcher->knownSnapshot = [catalog = m_catalog.get()] { return catalog->snapshot(); };

    m_catalog->onLinked = [&settings = m_settings](const QString &linkKey, const QString &previousKey) {
        GlobalShortcuts::moveDesktopShortcut(settings, previousKey, linkKey);
    };
    QPointer<AppState> self = this;
    m_catalog->onRefresh = [self](const SpaceSnapshot &snapshot) {
        if (self)
            self->handleRefresh(snapshot);
    };
    // The refresh made while the catalog was built had no handler yet.
    if (m_catalog->snapshot())
        handleRefresh(*m_catalog->snapshot());
    if (m_env.systemEvents) {
        m_catalog->startObserving(*m_env.systemEvents);
        // Time asleep is nobody's time on a desktop.
        connect(m_env.systemEvents, &SystemEvents::goingToSleep, this, [this] {
            if (m_sampler)
                (void)m_sampler->systemWillSleep();
        });
        connect(m_env.systemEvents, &SystemEvents::woke, this, [this] {
            if (m_sampler)
                (void)m_sampler->systemDidWake();
        });
    }

    // Reports arrive on the runner's threads; notices belong to the main thread. The
    // state is only the notice's lifetime: the runner, and with it every report,
    // ends before the state does, and a notice still queued then is dropped.
    QObject *lifetime = this;
    m_automationRunner->onReport = [lifetime, toast = m_env.showToast](const AutomationRunReport &report) {
        if (report.ok())
            return;
        const QString text = report.automation + QStringLiteral(": ") + report.failures.first();
        QMetaObject::invokeMethod(lifetime, [toast, text] { toast(text, toastDuration); }, Qt::QueuedConnection);
    };
    m_actionExecutor->onSession = [self](AutomationAction::SessionOp op, const std::optional<QString> &name) {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, op, name] {
                if (self)
                    self->handleSession(op, name);
            },
            Qt::QueuedConnection);
    };

    m_heartbeatTimer->setInterval(std::chrono::milliseconds(qint64(trackingHeartbeat * 1000)));
    connect(m_heartbeatTimer.get(), &QTimer::timeout, this, [this] {
        post([this] {
            if (m_sampler)
                (void)m_sampler->beat();
        });
    });
    m_heartbeatTimer->start();

    m_idleMonitor->threshold = m_settings.idleThreshold();
    m_idleMonitor->onChange = [self](bool) {
        if (self)
            self->post([self] {
                if (self)
                    self->updateTrackingInput();
            });
    };
    if (m_settings.trackTime())
        m_idleMonitor->start(idlePollInterval);

    subscribeToSettings();
}

AppState::~AppState()
{
    // A switch may still be checking its arrival on a pool thread, through services
    // that end with this state.
    QThreadPool::globalInstance()->waitForDone(5000);
    // The name store drops a save still waiting for its debounce; a rename made
    // just before the end would be lost.
    (void)m_store->saveNow();
}

void AppState::subscribeToSettings()
{
    // Each handler runs once now with the stored value, then on every assignment;
    // a distinct one drops an assignment of the value it saw last.
    auto subscribe = [this](auto signal, auto current, auto handler, bool distinct) {
        using Value = std::decay_t<decltype(current)>;
        auto last = std::make_shared<Value>(current);
        handler(current);
        connect(&m_settings, signal, this, [last, handler, distinct](Value value) {
            if (distinct && *last == value)
                return;
            *last = value;
            handler(value);
        });
    };
    subscribe(&AppSettings::instantSwitchingChanged, m_settings.instantSwitching(),
              [this](bool on) { m_switcher->settings.instantSwitching = on; }, false);
    subscribe(&AppSettings::displayLinkModeChanged, m_settings.displayLinkMode(),
              [this](DisplayLinkMode mode) { m_catalog->setLinkMode(mode); }, true);
    subscribe(&AppSettings::idleThresholdChanged, m_settings.idleThreshold(),
              [this](double seconds) { m_idleMonitor->threshold = seconds; }, true);
    subscribe(&AppSettings::gestureVelocityChanged, m_settings.gestureVelocity(),
              [this](double velocity) {
                  DockSwipeConfig config = m_switcher->dockSwipe().config();
                  config.velocity = velocity;
                  m_switcher->dockSwipe().setConfig(config);
              },
              true);
    subscribe(&AppSettings::dragToMoveChanged, m_settings.dragToMove(),
              [this](bool on) {
                  m_switcher->keepHelperWindowsWarm = on;
                  if (on && m_catalog->snapshot())
                      m_switcher->helperWindow().warmWindows(*m_catalog->snapshot());
              },
              true);
    // Windows are pictured only while their pictures are wanted.
    subscribe(&AppSettings::windowPreviewsChanged, m_settings.windowPreviews(),
              [this](bool on) {
                  if (m_env.windowPictures)
                      m_env.windowPictures->setActive(on);
              },
              true);
    subscribe(&AppSettings::restoreCursorAfterSwitchChanged, m_settings.restoreCursorAfterSwitch(),
              [this](bool on) {
                  DockSwipeConfig config = m_switcher->dockSwipe().config();
                  config.restoreCursor = on;
                  m_switcher->dockSwipe().setConfig(config);
              },
              true);
}

void AppState::post(std::function<void()> task)
{
    m_env.schedule(0, this, std::move(task));
}

void AppState::toast(const QString &text) const
{
    m_env.showToast(text, toastDuration);
}

void AppState::queueCatalogRefresh()
{
    post([this] { m_catalog->refresh(); });
}

QString AppState::frontmostName() const
{
    if (m_env.frontmostApplication) {
        if (const auto app = m_env.frontmostApplication(); app && app->name)
            return *app->name;
    }
    return QStringLiteral("none");
}

// ---------------------------------------------------------------- refresh handling

void AppState::handleRefresh(const SpaceSnapshot &snapshot)
{
    m_switcher->observe(snapshot);
    updateCurrentDesktops();
}

void AppState::updateCurrentDesktops()
{
    AutomationTriggerWatcher::KeyMap triggers;
    for (const DisplayDesktops &section : m_catalog->displays()) {
        const auto current = section.current();
        if (!current)
            continue;
        const QString entry = current->isLinked() ? QStringLiteral("linked") : section.display.uuid;
        triggers[entry] = current->key;
    }
    m_automationWatcher->observe(triggers);
    announceSwitchedDesktops();
    updateTrackingInput();
    if (onCurrentDesktopChanged)
        onCurrentDesktopChanged(m_catalog->currentDesktop());
}

void AppState::announceSwitchedDesktops()
{
    for (const DisplayDesktops &section : m_catalog->displays()) {
        const auto current = section.current();
        if (!current)
            continue;
        const auto found = m_lastCurrentKeys.find(section.display.uuid);
        const std::optional<QString> previous =
            found == m_lastCurrentKeys.end() ? std::nullopt : std::optional<QString>(found->second);
        m_lastCurrentKeys[section.display.uuid] = current->key;
        if (!previous || *previous == current->key)
            continue;
        // The other display of a linked pair has announced it already.
        if (current->isLinked() && m_lastAnnouncedKey == current->key)
            continue;
        m_lastAnnouncedKey = current->key;
        if (onDesktopSwitched)
            onDesktopSwitched(*current);
    }
}

void AppState::updateTrackingInput()
{
    if (!m_settings.trackTime() || !m_sampler)
        return;
    const auto desktop = m_catalog->currentDesktop();
    if (!desktop)
        return;
    const auto app = m_env.frontmostApplication ? m_env.frontmostApplication() : std::nullopt;
    SamplerInput input;
    input.spaceKey = desktop->key;
    input.spaceName = desktop->displayName();
    input.displayUuid = desktop->display.uuid;
    input.appBundleId = app ? app->bundleId : std::nullopt;
    input.appName = app ? app->name : std::nullopt;
    (void)m_sampler->update(input, m_idleMonitor->isIdle());
}

// ---------------------------------------------------------------- switching

void AppState::switchTo(const QString &key, SwitchCompletion done)
{
    QPointer<AppState> self = this;
    SwitchCompletion finish = [self, done = std::move(done)](SwitchOutcome outcome) {
        if (outcome && self)
            self->queueCatalogRefresh();
        if (done)
            done(std::move(outcome));
    };
    const QList<Desktop> group = m_catalog->desktopsWithKey(key);
    if (group.size() >= 2) {
        switchLinked(group, std::move(finish));
        return;
    }
    // A key the catalog does not know (an "unkeyed:" key) still reaches the switcher.
    const QString spaceKey = group.size() == 1 ? group.first().spaceKey : key;
    m_switcher->switchToDesktopKey(spaceKey, std::move(finish));
}

void AppState::switchLinked(QList<Desktop> group, SwitchCompletion done)
{
    if (const auto pointer = m_provider->cursorDisplay()) {
        const auto onPointer = std::find_if(group.begin(), group.end(),
                                            [&](const Desktop &d) { return d.display.matches(pointer->uuid); });
        if (onPointer != group.end() && onPointer != group.begin()) {
            const Desktop first = *onPointer;
            group.erase(onPointer);
            group.prepend(first);
        }
    }
    auto run = std::make_shared<LinkedSwitch>();
    run->group = std::move(group);
    run->startedAt = m_env.switchRuntime.clock->now();
    run->serial = ++m_linkedSwitchSerial;
    run->done = std::move(done);
    linkedStep(run);
}

void AppState::linkedStep(const std::shared_ptr<LinkedSwitch> &run)
{
    if (run->next >= run->group.size()) {
        finishLinked(run);
        return;
    }
    const Desktop desktop = run->group[run->next++];
    const QString uuid = desktop.display.uuid;
    const QString label = displayLabelForUuid(uuid);
    const auto current = m_catalog->currentDesktopOnDisplay(uuid);
    const QString from = current ? current->displayName() : QStringLiteral("?");
    QPointer<AppState> self = this;
    m_switcher->switchTo(desktop.space, desktop.display, std::nullopt,
                         [self, run, desktop, label, from, uuid](SwitchOutcome outcome) {
        if (!self)
            return;
        if (outcome) {
            SystemLog::write(QStringLiteral("Vorlune linked switch: %1: %2 -> %3 via %4, %5 attempt(s), %6 ms")
                                 .arg(label, from, desktop.displayName(), engineKindRawValue(outcome->engine),
                                      QString::number(outcome->attempts), milliseconds(outcome->elapsed)));
            if (!run->first)
                run->first = *outcome;
        } else if (outcome.error().is(SwitchError::Kind::alreadyThere)) {
            ++run->alreadyThere;
            const auto showing = self->settleProbe(uuid);
            const QString suffix = showing && *showing == desktop.space.id
                ? QString()
                : QStringLiteral(" by the snapshot, but the window server shows ")
                    + self->describeShowing(showing, uuid);
            SystemLog::write(QStringLiteral("Vorlune linked switch: %1: already on %2%3")
                                 .arg(label, desktop.displayName(), suffix));
        } else {
            run->failures.append({label, outcome.error()});
            SystemLog::write(QStringLiteral("Vorlune linked switch: %1 did not follow: %2")
                                 .arg(label, failureCaseName(outcome.error())));
        }
        self->linkedStep(run);
    });
}

void AppState::finishLinked(const std::shared_ptr<LinkedSwitch> &run)
{
    if (!run->first) {
        SwitchFailure failure = !run->failures.isEmpty() ? run->failures.first().second
            : run->alreadyThere > 0                     ? SwitchFailure(SwitchError::Kind::alreadyThere)
                                                        : SwitchFailure(SwitchError::Kind::targetNotInSnapshot);
        if (run->done)
            run->done(std::unexpected(std::move(failure)));
        return;
    }
    SystemLog::write(QStringLiteral("Vorlune linked switch: %1 displays, %2 already there, %3 failed, %4 ms")
                         .arg(QString::number(run->group.size()), QString::number(run->alreadyThere),
                              QString::number(run->failures.size()),
                              milliseconds(m_env.switchRuntime.clock->now() - run->startedAt)));
    if (!run->failures.isEmpty()) {
        const auto &[label, failure] = run->failures.first();
        toast(label + QStringLiteral(" did not follow: ") + failure.description());
    }
    scheduleSettleChecks(run->group, run->serial);
    if (run->done)
        run->done(*run->first);
}

void AppState::scheduleSettleChecks(const QList<Desktop> &group, qint64 serial)
{
    if (group.isEmpty())
        return;
    QList<std::pair<DisplayId, SpaceId>> expected;
    for (const Desktop &desktop : group)
        expected.append({desktop.display, desktop.space.id});
    const Desktop first = group.first();
    for (qsizetype i = 0; i < settleDelays.size(); ++i) {
        const double delay = settleDelays[i];
        const bool reportsToOverlay = i == 0;
        m_env.schedule(delay, this, [this, expected, first, serial, delay, reportsToOverlay] {
            // A newer linked switch has started; its own checks replace these.
            if (m_linkedSwitchSerial != serial)
                return;
            const auto entries =
                SwitchSettle::entries(expected, [this](const QString &uuid) { return settleProbe(uuid); });
            QStringList texts;
            for (const SwitchSettle::Entry &entry : entries)
                texts << describeSettleEntry(entry, first);
            SystemLog::write(QStringLiteral("Vorlune linked switch settle +%1s: %2; frontmost %3")
                                 .arg(QString::number(delay, 'f', 0), texts.join(QStringLiteral("; ")),
                                      frontmostName()));
            if (reportsToOverlay && onLinkedSwitchSettled)
                onLinkedSwitchSettled(first, entries);
        });
    }
}

void AppState::switchBack(SwitchCompletion done)
{
    QPointer<AppState> self = this;
    m_switcher->switchBack(std::nullopt, [self, done = std::move(done)](SwitchOutcome outcome) {
        if (!self || !outcome) {
            if (done)
                done(std::move(outcome));
            return;
        }
        self->m_catalog->refresh();
        QList<Desktop> partners;
        if (self->m_catalog->hasActiveLinks() && !self->m_catalog->displays().isEmpty()) {
            const auto pointer = self->m_provider->cursorDisplay();
            const QString uuid = pointer ? pointer->uuid : self->m_catalog->displays().first().display.uuid;
            if (const auto current = self->m_catalog->currentDesktopOnDisplay(uuid)) {
                for (const Desktop &desktop : self->m_catalog->desktopsWithKey(current->key)) {
                    if (!desktop.isCurrent)
                        partners.append(desktop);
                }
            }
        }
        if (partners.isEmpty()) {
            if (done)
                done(std::move(outcome));
            return;
        }
        const SwitchResult result = *outcome;
        self->switchLinked(partners, [self, done, result](SwitchOutcome) {
            if (self)
                self->m_catalog->refresh();
            if (done)
                done(result);
        });
    });
}

void AppState::switchCarryingWindow(const QString &key, const std::optional<QString> &displayUuid,
                                    std::function<void()> whenLanded, SwitchCompletion done)
{
    const QList<Desktop> group = m_catalog->desktopsWithKey(key);
    std::optional<Desktop> target;
    if (displayUuid) {
        const auto match = std::find_if(group.begin(), group.end(),
                                        [&](const Desktop &d) { return d.display.matches(*displayUuid); });
        if (match != group.end())
            target = *match;
    }
    if (!target && !group.isEmpty())
        target = group.first();
    const QString spaceKey = target ? target->spaceKey : key;
    QPointer<AppState> self = this;
    m_switcher->switchWithHelperWindow(
        spaceKey, std::move(whenLanded),
        [self, group, spaceKey, done = std::move(done)](SwitchOutcome outcome) {
            if (!self || !outcome) {
                if (done)
                    done(std::move(outcome));
                return;
            }
            QList<Desktop> others;
            for (const Desktop &desktop : group) {
                if (desktop.spaceKey != spaceKey)
                    others.append(desktop);
            }
            if (!others.isEmpty()) {
                self->post([self, others] {
                    if (self)
                        self->switchLinked(others, {});
                });
            }
            self->queueCatalogRefresh();
            if (done)
                done(std::move(outcome));
        });
}

void AppState::moveDesktopData(const QString &fromKey, const QString &toKey)
{
    if (notes().hasNote(fromKey) && !notes().moveKey(fromKey, toKey))
        SystemLog::write(QStringLiteral("The note of %1 stays where it was: %2 has one already, or it could not be moved.")
                             .arg(fromKey, toKey));
    if (const auto moved = automations().moveAll(fromKey, toKey); !moved)
        toast(moved.error().description());
}

void AppState::runAutomation(const Automation &automation, QObject *context,
                             std::function<void(const AutomationRunReport &)> done)
{
    if (!context || !done) {
        m_automationRunner->start(automation);
        return;
    }
    m_automationRunner->start(automation, [receiver = QPointer<QObject>(context), done = std::move(done)](
                                              const AutomationRunReport &report) {
        // The runner ends before the state, so the receiver is only looked at on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver, done, report] {
                if (receiver)
                    done(report);
            },
            Qt::QueuedConnection);
    });
}

void AppState::handleSession(AutomationAction::SessionOp op, const std::optional<QString> &name)
{
    if (!m_sampler)
        return;
    switch (op) {
    case AutomationAction::SessionOp::start:
        (void)m_sampler->startSession(name.value_or(QStringLiteral("Session")));
        break;
    case AutomationAction::SessionOp::pause:
        (void)m_sampler->pauseSession();
        break;
    case AutomationAction::SessionOp::stop:
        (void)m_sampler->stopSession();
        break;
    }
}

// ---------------------------------------------------------------- texts of the linked switch

QString AppState::displayLabelForUuid(const QString &uuid) const
{
    return m_catalog->displayNameForUuid(uuid).value_or(uuid);
}

QString AppState::describeShowing(std::optional<SpaceId> showing, const QString &displayUuid) const
{
    if (!showing)
        return QStringLiteral("nothing readable");
    for (const Desktop &desktop : m_catalog->desktopsOnDisplay(displayUuid)) {
        if (desktop.space.id == *showing)
            return desktop.displayName();
    }
    return QStringLiteral("an unnamed Space");
}

std::optional<SpaceId> AppState::settleProbe(const QString &displayUuid) const
{
    if (const auto probe = SwitchSettle::probe()) {
        if (const auto showing = probe(displayUuid))
            return showing;
    }
    const auto snapshot = m_provider->snapshot();
    if (!snapshot)
        return std::nullopt;
    const auto display = snapshot->displaySpacesForUuid(displayUuid);
    if (!display)
        return std::nullopt;
    return display->currentId;
}

QString AppState::describeSettleEntry(const SwitchSettle::Entry &entry, const Desktop &desktop) const
{
    const QString label = displayLabelForUuid(entry.display.uuid);
    if (entry.isSettled())
        return label + QStringLiteral(" on ") + desktop.displayName();
    return label + QStringLiteral(" LEFT for ") + describeShowing(entry.showing, entry.display.uuid);
}

void AppState::setOverviewKeyProblem(const std::optional<QString> &problem)
{
    if (problem == m_overviewKeyProblem)
        return;
    m_overviewKeyProblem = problem;
    emit overviewKeyProblemChanged();
}

} // namespace vorlune::app
