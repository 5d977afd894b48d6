/*
 * Builds the services behind desktop switching, names, notes, automations and time tracking, and
 * connects them to one another. The constructor fills gaps in the environment, creates the
 * services in dependency order, hooks up their callbacks and applies the settings last. After that
 * a catalog refresh drives most of the work: handleRefresh informs the switcher, then
 * updateCurrentDesktops informs the automation watcher, the switch announcement and the tracking
 * feed. The switch methods go the other way, starting a switch and refreshing the catalog once it
 * succeeds. Failure notices and automation reports raised on other threads return through queued
 * calls.
 */
#include "Vorlune/state/AppState.h"

#include <QThreadPool>

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/FrontmostApplication.h"
#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/state/StoredShortcuts.h"
#include "Vorlune/state/SystemLog.h"
#include "Vorlune/state/ToastDuration.h"
#include "core/automations/AutomationRunner.h"
#include "core/automations/AutomationStore.h"
#include "core/automations/AutomationTriggerWatcher.h"
#include "core/automations/ChildSessions.h"
#include "core/automations/DBusNotificationSender.h"
#include "core/automations/NotificationScheduler.h"
#include "core/automations/SystemActionExecutor.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/catalog/NameStore.h"
#include "core/common/AssignChanged.h"
#include "core/spaces/DisplayHelpers.h"
#include "core/spaces/LiveSpaceProvider.h"
#include "core/spaces/EwmhSupport.h"
#include "core/switching/SessionState.h"
#include "core/switching/LinkedSwitcher.h"
#include "core/switching/SpaceSwitcher.h"
#include "core/tracking/IdleMonitor.h"
#include "core/tracking/TrackingFeed.h"
#include "core/tracking/NotesStore.h"
#include "core/common/Clock.h"
#include "core/tracking/TrackingStore.h"
#include "core/tracking/UsageSampler.h"
#include "core/spaces/SystemEvents.h"
#include "core/spaces/WindowPictureSource.h"

#include <QCoreApplication>
#include <cmath>

namespace vorlune::app {

AppState::AppState(AppSettings &settings, AppEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_env(std::move(environment))
    , m_inputCapabilityWatcher(m_env.accessibilityGranted)
{
    // An empty callback stands in here, so toast() and the lambdas that copy showToast can call it
    // without testing it.
    if (!m_env.showToast)
        m_env.showToast = [](const QString &, double) {};
    // Must be settled before the services are built: the stores, the catalog and the tracking feed
    // receive this clock, and post() dereferences it.
    if (!m_env.clock)
        m_env.clock = Clock::system();
    if (m_env.namesPath.isEmpty())
        m_env.namesPath = NameStore::defaultPath();
    if (m_env.notesDirectory.isEmpty())
        m_env.notesDirectory = NotesStore::defaultDirectory();
    if (m_env.automationsPath.isEmpty())
        m_env.automationsPath = AutomationStore::defaultPath();
    if (m_env.trackingPath.isEmpty())
        m_env.trackingPath = TrackingStore::defaultUrl();
    // These three have no fallback and are dereferenced below. Q_ASSERT vanishes in builds with
    // QT_NO_DEBUG, so the caller has to supply them.
    Q_ASSERT(m_env.windowServer && m_env.displays && m_env.session);
    if (!m_env.frontmostApplication)
        m_env.frontmostApplication = [server = m_env.windowServer] {
            return frontmostApplication(*server, QCoreApplication::applicationPid());
        };

    // Fields built before the services.
    if (!m_env.notifications) {
        // The default sender is owned by the state while m_env.notifications borrows it, so later
        // code reads one pointer whether the sender was passed in or made here. The child sessions
        // below follow the same pattern.
        m_ownNotifications = std::make_unique<DBusNotificationSender>();
        m_env.notifications = m_ownNotifications.get();
    }
    m_notificationScheduler = std::make_unique<NotificationScheduler>(*m_env.notifications);
    // Told on the scheduler's thread; the notice belongs to the main thread.
    m_notificationScheduler->onSendFailed = [lifetime = static_cast<QObject *>(this),
                                             toast = m_env.showToast](const QString &title, const QString &error) {
        const QString text = QStringLiteral("“%1” could not be shown: %2").arg(title, error);
        // The state serves as the context object: the queued call runs in its thread, and Qt drops
        // the call if the state is destroyed first. The callback is copied, so no member is read
        // from the scheduler's thread.
        QMetaObject::invokeMethod(lifetime, [toast, text] { toast(text, standardToastDuration); }, Qt::QueuedConnection);
    };
    if (!m_env.childSessions) {
        m_ownChildSessions = std::make_unique<ChildSessions>();
        m_env.childSessions = m_ownChildSessions.get();
    }
    m_actionExecutor = std::make_unique<SystemActionExecutor>(*m_notificationScheduler, *m_env.childSessions);

    m_store = std::make_unique<NameStore>(m_env.namesPath, NameStore::Options{std::chrono::milliseconds(250), m_env.clock});
    m_ewmh = std::make_unique<EwmhSupport>(*m_env.windowServer);
    m_displayHelpers = std::make_unique<DisplayHelpers>(*m_env.displays);
    // The window manager has no overview windows to count; whoever shows the
    // desktop overview sets sessionState().overviewShowing.
    m_sessionState = std::make_unique<SessionState>(*m_env.session);
    // Held by shared pointer because the switcher is given the pointer itself, while the catalog
    // and the linked switcher take a reference.
    m_provider = std::make_shared<LiveSpaceProvider>(*m_ewmh, *m_displayHelpers, true);
    m_provider->clock = m_env.clock;
    m_notes = std::make_unique<NotesStore>(m_env.notesDirectory, m_env.clock);
    m_automations = std::make_unique<AutomationStore>(m_env.automationsPath, m_env.clock);
    // Told before the catalog's first refresh, which may re-attach a desktop already.
    m_belongings = std::make_unique<DesktopBelongings>(*m_store);
    // The holders reach into the notes and automation stores, so both have to exist by now: the
    // catalog can call the holders while it is still being constructed.
    addBelongingHolders();
    // The catalog refreshes once while it is built, before any onRefresh exists.
    m_catalog = std::make_unique<DesktopCatalog>(*m_provider, *m_store, *m_belongings, m_settings.displayLinkMode(),
                                                 m_env.clock);
    m_automationRunner = std::make_unique<AutomationRunner>(*m_automations, *m_actionExecutor);
    m_automationWatcher = std::make_unique<AutomationTriggerWatcher>(*m_automationRunner);

    TrackingStore::Opened tracking = TrackingStore::openOrSetAside(m_env.trackingPath, m_env.clock);
    // Recorded before the store is looked at, so a problem is kept even when a usable store came
    // back with it.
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
    // Built even when tracking could not be opened; the sampler pointer is then null. The code
    // below can therefore use the feed without asking whether m_tracking exists.
    m_trackingFeed = std::make_unique<TrackingFeed>(m_sampler.get(), m_env.secondsSinceInput, m_env.clock);
    m_trackingFeed->currentInput = [this] { return trackingInput(); };

    // One reporter serves all the stores. It holds the address of m_writeFailures rather than the
    // state, so it is valid just as long as that member.
    const auto report = [failures = &m_writeFailures](const QString &path, const QString &reason) {
        failures->report(path, reason);
    };
    m_store->onWritten = report;
    m_notes->onWritten = report;
    m_settings.onWritten = report;
    m_automations->onWritten = report;
    if (m_tracking)
        m_tracking->onWritten = report;

    // Velocity and cursor restoring come from the settings and are kept up to date by
    // subscribeToSettings through changeSwipe. The other values are set here and no subscription
    // changes them.
    SwipeConfig swipe;
    swipe.velocity = m_settings.gestureVelocity();
    swipe.stepDelay = 0;
    swipe.positiveIsHigherIndex = true;
    swipe.maxAttempts = 3;
    swipe.restoreCursor = m_settings.restoreCursorAfterSwitch();
    swipe.waitForAnimationUpTo = 0.5;
    swipe.verify.initialWait = 0.12;
    swipe.verify.pollInterval = 0.06;
    swipe.verify.maxPolls = 10;
    m_switcher = std::make_unique<SpaceSwitcher>(m_provider, m_settings.instantSwitching(), swipe,
                                                 m_env.gestureSink, m_env.helperWindowHost, m_env.switchRuntime);
    // Asks the session state at the moment of the check instead of copying an answer now, so a
    // later change to it counts for the next switch.
    m_switcher->blockingReason = [session = m_sessionState.get()] { return session->blockingReason(); };
    // The catalog follows the window manager's events, so a switch need not read the desktops again.
    if (m_env.systemEvents)
        m_switcher->knownSnapshot = [catalog = m_catalog.get()] { return catalog->snapshot(); };

    m_linkedSwitcher = std::make_unique<LinkedSwitcher>(*m_switcher, *m_catalog, *m_provider, m_env.clock);
    m_linkedSwitcher->log = &SystemLog::write;
    m_linkedSwitcher->notify = [this](const QString &text) { toast(text); };
    // No frontmost application and an application without a name both end as nullopt.
    m_linkedSwitcher->frontmostName = [this]() -> std::optional<QString> {
        const auto app = m_env.frontmostApplication ? m_env.frontmostApplication() : std::nullopt;
        return app ? app->name : std::nullopt;
    };
    // The outer callback is looked up when a switch settles, so it may be assigned after
    // construction or left empty.
    m_linkedSwitcher->onSettled = [this](const Desktop &first, const QList<SwitchSettle::Entry> &entries) {
        if (onLinkedSwitchSettled)
            onLinkedSwitchSettled(first, entries);
    };

    // The two keys trade places: the callback receives the new link key first, while
    // moveDesktopShortcut takes the key to move from first.
    m_catalog->links().onLinked = [&settings = m_settings](const QString &linkKey, const QString &previousKey) {
        StoredShortcuts::moveDesktopShortcut(settings, previousKey, linkKey);
    };
    // Turns null when the state is destroyed, so a callback holding it can tell that there is
    // nothing left to act on. It is shared by the refresh and session handlers.
    QPointer<AppState> self = this;
    m_catalog->onRefresh = [self](const SpaceSnapshot &snapshot) {
        if (self)
            self->handleRefresh(snapshot);
    };
    // The refresh made while the catalog was built had no handler yet.
    if (m_catalog->snapshot())
        handleRefresh(*m_catalog->snapshot());
    // Without system events the catalog is not set to observe anything here, and the switcher gets
    // no knownSnapshot above. Refreshes requested after a switch still work.
    if (m_env.systemEvents) {
        m_catalog->startObserving(*m_env.systemEvents);
        connect(m_env.systemEvents, &SystemEvents::goingToSleep, m_trackingFeed.get(), &TrackingFeed::systemWillSleep);
        connect(m_env.systemEvents, &SystemEvents::woke, m_trackingFeed.get(), &TrackingFeed::systemDidWake);
    }

    // Reports arrive on the runner's threads; notices belong to the main thread. The
    // state is only the notice's lifetime: the runner, and with it every report,
    // ends before the state does, and a notice still queued then is dropped.
    QObject *lifetime = this;
    m_automationRunner->onReport = [lifetime, toast = m_env.showToast](const AutomationRunReport &report) {
        if (report.ok())
            return;
        // Needs a report that is not ok to carry at least one failure, since first() requires a
        // non-empty list. An automation "Morning" with failures "A" and "B" shows "Morning: A";
        // the rest are not shown.
        const QString text = report.automation + QStringLiteral(": ") + report.failures.first();
        QMetaObject::invokeMethod(lifetime, [toast, text] { toast(text, standardToastDuration); }, Qt::QueuedConnection);
    };
    m_actionExecutor->onSession = [self](AutomationAction::SessionOp op, const std::optional<QString> &name) {
        if (!self)
            return;
        // Queued so that handleSession, and with it the tracking feed, runs in the thread of this
        // object whichever thread the executor calls from.
        QMetaObject::invokeMethod(
            self.data(),
            [self, op, name] {
                if (self)
                    self->handleSession(op, name);
            },
            Qt::QueuedConnection);
    };

    // The threshold and the watch hook are in place before subscribeToSettings runs, because its
    // idle handler calls thresholdChanged() at once.
    m_trackingFeed->idleMonitor().threshold = m_settings.idleThreshold();
    m_trackingFeed->idleMonitor().watchThreshold = m_env.watchIdleThreshold;
    m_trackingFeed->setIdlePolling(m_settings.trackTime());

    // Comes last because the handlers run immediately and use the switcher, the catalog and the
    // tracking feed.
    subscribeToSettings();
}

// The body runs before the members are destroyed, so the wait and the final save still find the
// services alive. The wait covers the whole global pool, including work unrelated to switching,
// and gives up after 5000 ms.
AppState::~AppState()
{
    // The settings are only referenced here and can live longer than the state. Their callback
    // points at m_writeFailures, so leaving it set would let a later write use a destroyed member.
    m_settings.onWritten = nullptr;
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
        // Shared storage lets the non-mutable lambda update the last value between signals. With
        // distinct set and 5 stored, another 5 is dropped, while 8 runs the handler and becomes
        // the value to compare with.
        auto last = std::make_shared<Value>(current);
        handler(current);
        connect(&m_settings, signal, this, [last, handler, distinct](Value value) {
            if (distinct && *last == value)
                return;
            *last = value;
            handler(value);
        });
    };
    // Not distinct, so assigning the same value again still rewrites the switcher's flag, whatever
    // it holds by then.
    subscribe(&AppSettings::instantSwitchingChanged, m_settings.instantSwitching(),
              [this](bool on) { m_switcher->settings.instantSwitching = on; }, false);
    // The first run passes the mode the catalog was already constructed with; later runs carry
    // real changes.
    subscribe(&AppSettings::displayLinkModeChanged, m_settings.displayLinkMode(),
              [this](DisplayLinkMode mode) { m_catalog->setLinkMode(mode); }, true);
    subscribe(&AppSettings::idleThresholdChanged, m_settings.idleThreshold(),
              [this](double seconds) {
                  // The new threshold is stored before thresholdChanged() is called, so the
                  // monitor finds the new value when it reacts.
                  m_trackingFeed->idleMonitor().threshold = seconds;
                  m_trackingFeed->idleMonitor().thresholdChanged();
              },
              true);
    subscribe(&AppSettings::gestureVelocityChanged, m_settings.gestureVelocity(),
              [this](double velocity) {
                  changeSwipe([velocity](SwipeConfig &config) { config.velocity = velocity; });
              },
              true);
    subscribe(&AppSettings::dragToMoveChanged, m_settings.dragToMove(),
              [this](bool on) {
                  m_switcher->keepHelperWindowsWarm = on;
                  // Warming needs a snapshot to work from. Without one only the flag above is set.
                  if (on && m_catalog->snapshot())
                      m_switcher->helperWindow().warmWindows(*m_catalog->snapshot());
              },
              true);
    // Windows are pictured only while their pictures are wanted.
    subscribe(&AppSettings::windowPreviewsChanged, m_settings.windowPreviews(),
              [this](bool on) {
                  // The picture source is optional and has no default, so the setting has no
                  // effect here when none was supplied.
                  if (m_env.windowPictures)
                      m_env.windowPictures->setActive(on);
              },
              true);
    subscribe(&AppSettings::restoreCursorAfterSwitchChanged, m_settings.restoreCursorAfterSwitch(),
              [this](bool on) { changeSwipe([on](SwipeConfig &config) { config.restoreCursor = on; }); },
              true);
}

// Copies the current configuration, lets the caller edit it and writes the whole back, so fields
// the caller does not touch keep their values.
void AppState::changeSwipe(const std::function<void(SwipeConfig &)> &change)
{
    SwipeConfig config = m_switcher->swipe().config();
    change(config);
    m_switcher->swipe().setConfig(config);
}

// Goes through the environment's clock rather than a Qt timer, so a clock passed in from outside
// decides when deferred work runs.
void AppState::post(std::function<void()> task)
{
    m_env.clock->schedule(0, this, std::move(task));
}

void AppState::toast(const QString &text) const
{
    m_env.showToast(text, standardToastDuration);
}

// Meant for switch completions that do not need the result themselves. switchBack calls refresh()
// directly instead, because it reads the catalog on the next lines.
void AppState::queueCatalogRefresh()
{
    post([this] { m_catalog->refresh(); });
}

// ---------------------------------------------------------------- refresh handling

void AppState::handleRefresh(const SpaceSnapshot &snapshot)
{
    // The switcher observes first, so a handler reached through updateCurrentDesktops, which may
    // start another switch, finds it already informed of this snapshot.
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
        // Linked desktops share a single entry, whichever display they are on. Two displays both
        // showing linked key K give just "linked" = K, so the watcher sees one change instead of
        // two; an unlinked desktop is entered under its display's uuid.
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
        // Stored before the checks below, so a display seen for the first time is remembered
        // without being announced. Starting up therefore announces nothing, and the next different
        // key does.
        m_lastCurrentKeys[section.display.uuid] = current->key;
        if (!previous || *previous == current->key)
            continue;
        // The other display of a linked pair has announced it already.
        if (current->isLinked() && m_lastAnnouncedKey == current->key)
            continue;
        // Kept between refreshes, so a linked partner that arrives in a later refresh is
        // recognised too. If displays A and B go from L1 to L2, A announces L2 and B, finding L2
        // here, stays silent.
        m_lastAnnouncedKey = current->key;
        if (onDesktopSwitched)
            onDesktopSwitched(*current);
    }
}

void AppState::updateTrackingInput()
{
    m_trackingFeed->update();
}

// Returns nullopt when tracking is switched off or there is no current desktop. A missing
// application does not prevent a result; its two fields are just left empty.
std::optional<SamplerInput> AppState::trackingInput() const
{
    // Read on every call, so turning tracking off takes effect at the next request for input.
    if (!m_settings.trackTime())
        return std::nullopt;
    const auto desktop = m_catalog->currentDesktop();
    if (!desktop)
        return std::nullopt;
    const auto app = m_env.frontmostApplication ? m_env.frontmostApplication() : std::nullopt;
    SamplerInput input;
    input.spaceKey = desktop->key;
    input.spaceName = desktop->displayName();
    input.displayUuid = desktop->display.uuid;
    input.appBundleId = app ? app->bundleId : std::nullopt;
    input.appName = app ? app->name : std::nullopt;
    return input;
}

// ---------------------------------------------------------------- switching

void AppState::switchTo(const QString &key, SwitchCompletion done)
{
    QPointer<AppState> self = this;
    // Wraps the caller's completion so both paths below refresh after a success. The caller still
    // gets the outcome if the state has ended meanwhile, and a missing completion does not stop
    // the refresh.
    SwitchCompletion finish = [self, done = std::move(done)](SwitchOutcome outcome) {
        if (outcome && self)
            self->queueCatalogRefresh();
        if (done)
            done(std::move(outcome));
    };
    const QList<Desktop> group = m_catalog->desktopsWithKey(key);
    // Two or more desktops under one key form a linked group and must move together. For a single
    // desktop the switcher is given its spaceKey, which need not equal the catalog key.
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
    m_linkedSwitcher->switchGroup(std::move(group), std::move(done));
}

// Switches back first, then looks for linked partners of the desktop it arrived at and brings
// those along. The completion is called once on each path.
void AppState::switchBack(SwitchCompletion done)
{
    QPointer<AppState> self = this;
    m_switcher->switchBack(std::nullopt, [self, done = std::move(done)](SwitchOutcome outcome) {
        if (!self || !outcome) {
            if (done)
                done(std::move(outcome));
            return;
        }
        // Refreshed right away rather than queued, since the current desktop and the isCurrent
        // flags read below must describe the situation after the switch.
        self->m_catalog->refresh();
        QList<Desktop> partners;
        if (self->m_catalog->hasActiveLinks() && !self->m_catalog->displays().isEmpty()) {
            const auto pointer = self->m_provider->cursorDisplay();
            // The display under the pointer is taken as the one that switched; the first display
            // stands in when the provider names none.
            const QString uuid = pointer ? pointer->uuid : self->m_catalog->displays().first().display.uuid;
            if (const auto current = self->m_catalog->currentDesktopOnDisplay(uuid)) {
                for (const Desktop &desktop : self->m_catalog->desktopsWithKey(current->key)) {
                    // Partners already showing are left alone. If key K covers a desktop on A that
                    // is current and one on B that is not, only the one on B is switched.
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
        // The result of the first switch is what the caller gets, even if bringing the partners
        // along fails, because the second outcome is ignored.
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
    // Prefers the group member on the requested display, then the first member, and finally the
    // bare key if the catalog knows no such desktop. With members on A and B and a request for B,
    // the window travels to B and the desktop on A follows later.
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
            // Uses the group as it was when the switch began, minus the desktop just reached, so
            // that one is not switched to twice.
            QList<Desktop> others;
            for (const Desktop &desktop : group) {
                if (desktop.spaceKey != spaceKey)
                    others.append(desktop);
            }
            if (!others.isEmpty()) {
                // Posted ahead of the refresh, with no completion: the caller is told about the
                // carried switch without waiting for the partners, and hears nothing of how they
                // fare.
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

void AppState::addBelongingHolders()
{
    // A desktop's shortcut: desktop names have no default, so removing one clears it.
    m_belongings->addHolder({
        [&settings = m_settings](const QString &from, const QString &to) {
            const QString fromName = desktopShortcutName(from);
            const auto combination = StoredShortcuts::combination(settings, fromName);
            if (!combination)
                return;
            // A shortcut already stored for the destination wins. If "from" has one and "to" has
            // another, "to" keeps its own and the one of "from" is dropped, as the removal below
            // happens either way.
            if (!StoredShortcuts::combination(settings, desktopShortcutName(to)))
                StoredShortcuts::store(settings, desktopShortcutName(to), combination);
            settings.remove(StoredShortcuts::storageKey(fromName));
        },
        [&settings = m_settings](const QString &key) {
            settings.remove(StoredShortcuts::storageKey(desktopShortcutName(key)));
        },
    });
    // Notes and automations travel together: the first callback moves them to another key, the
    // second deletes them with the desktop.
    m_belongings->addHolder({
        [this](const QString &from, const QString &to) { moveDesktopData(from, to); },
        [this](const QString &key) {
            notes().deleteKey(key);
            if (const auto removed = automations().removeAll(key); !removed && !removed.error().isToldByStore())
                toast(removed.error().description());
        },
    });
}

void AppState::moveDesktopData(const QString &fromKey, const QString &toKey)
{
    // The hasNote test comes first, so a desktop without a note logs nothing. A note that stays
    // behind does not stop the automations from being moved.
    if (notes().hasNote(fromKey) && !notes().moveKey(fromKey, toKey))
        SystemLog::write(QStringLiteral("The note of %1 stays where it was: %2 has one already, or it could not be moved.")
                             .arg(fromKey, toKey));
    // A failure is shown here unless the error says the store has told of it already.
    if (const auto moved = automations().moveAll(fromKey, toKey); !moved && !moved.error().isToldByStore())
        toast(moved.error().description());
}

void AppState::runAutomation(const Automation &automation, QObject *context,
                             std::function<void(const AutomationRunReport &)> done)
{
    // Both the context and the callback are needed for a report to be delivered; with either
    // missing the automation still runs, just without a private report.
    if (!context || !done) {
        m_automationRunner->start(automation);
        return;
    }
    // Holds the receiver weakly, so the caller may delete it while the automation runs; its report
    // is then discarded. The call is queued on the application object, which exists independently
    // of the receiver.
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
    switch (op) {
    case AutomationAction::SessionOp::start:
        // A session started without a name is called "Session"; pausing and stopping ignore the
        // name.
        m_trackingFeed->startSession(name.value_or(QStringLiteral("Session")));
        break;
    case AutomationAction::SessionOp::pause:
        m_trackingFeed->pauseSession();
        break;
    case AutomationAction::SessionOp::stop:
        m_trackingFeed->stopSession();
        break;
    }
}

void AppState::setOverviewKeyProblem(const std::optional<QString> &problem)
{
    // The result of assignChanged decides whether the signal goes out, so listeners are not
    // notified for every call.
    if (assignChanged(m_overviewKeyProblem, problem))
        emit overviewKeyProblemChanged();
}

} // namespace vorlune::app

#include "moc_AppState.cpp"
