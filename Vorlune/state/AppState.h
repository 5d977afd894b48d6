#pragma once

#include "Vorlune/state/InputCapabilityWatcher.h"
#include "core/automations/AutomationAction.h"
#include "core/automations/AutomationRunReport.h"
#include "core/catalog/Desktop.h"
#include "core/common/StoredFile.h"
#include "core/common/WriteFailures.h"
#include "core/spaces/SpaceSnapshot.h"
#include "core/switching/SwitchFailure.h"
#include "core/switching/SwitchRuntime.h"
#include "core/switching/SwitchSettle.h"
#include "core/tracking/SamplerInput.h"
#include "core/tracking/TrackingFeed.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>


namespace vorlune {
class AutomationRunner;
class AutomationStore;
class AutomationTriggerWatcher;
class ChildSessions;
class DesktopBelongings;
class DesktopCatalog;
class DisplayHelpers;
class DisplaySource;
class GestureSink;
class HelperWindowHost;
class IdleMonitor;
class LinkedSwitcher;
class LiveSpaceProvider;
class NameStore;
class NotesStore;
class NotificationScheduler;
class NotificationSender;
class EwmhSupport;
class SessionProbe;
class SessionState;
class SpaceSwitcher;
class SystemActionExecutor;
class SystemEvents;
class Clock;
class TrackingFeed;
class TrackingStore;
class UsageSampler;
class WindowPictureSource;
class WindowServer;
struct Automation;
struct SwipeConfig;
} // namespace vorlune

namespace vorlune::app {

class AppSettings;

// The application that has the input focus, as the tracking and the logs name it.
struct FrontmostApp {
    std::optional<QString> bundleId;
    std::optional<QString> name;

    bool operator==(const FrontmostApp &) const = default;
};

// What AppState needs of the system around it. The application fills it with
// the live X11 pieces; tests with the fake window server and friends. The
// pointers must outlive the AppState.
struct AppEnvironment {
    WindowServer *windowServer = nullptr;
    DisplaySource *displays = nullptr;
    SessionProbe *session = nullptr;
    // None: the catalog refreshes only when asked.
    SystemEvents *systemEvents = nullptr;
    std::shared_ptr<GestureSink> gestureSink;
    std::shared_ptr<HelperWindowHost> helperWindowHost;
    // For the pomodoro's break notification; none: the desktop's notification service.
    NotificationSender *notifications = nullptr;
    // Where the children of automations run; none: sessions of the state's own.
    ChildSessions *childSessions = nullptr;
    // Seconds since the last input event; none: never idle.
    std::function<double()> secondsSinceInput;
    // Alarms at the idle threshold and at the input that ends idleness (see
    // IdleMonitor::watchThreshold); none: the idle monitor polls secondsSinceInput.
    std::function<bool(std::optional<double>, std::function<void(bool)>)> watchIdleThreshold;
    // None: the owner of the frontmost ordinary window in the window manager's list.
    std::function<std::optional<FrontmostApp>()> frontmostApplication;
    // Whether the features that need synthetic and observed input can work (the
    // shell asks the display for XTest and XInput2); none: they cannot.
    std::function<bool()> accessibilityGranted;
    // The dates, waits and scheduled calls of every service built here; none: the system clock.
    std::shared_ptr<Clock> clock;
    // The windows' pictures and applications for the Board; none: tiles show no pictures.
    WindowPictureSource *windowPictures = nullptr;
    SwitchRuntime switchRuntime;

    // Empty: the default places in the data folder.
    QString namesPath;
    QString notesDirectory;
    QString automationsPath;
    QString trackingPath;

    // A notice for the user (the shell shows it as a toast); none: no notice.
    std::function<void(const QString &text, double seconds)> showToast;
};

// The hub of the application: it builds and owns every core service, wires their
// callbacks, follows the preferences that concern them, handles every catalog
// refresh and carries the switch operations. Main thread only.
class AppState : public QObject {
    Q_OBJECT
public:
    AppState(AppSettings &settings, AppEnvironment environment, QObject *parent = nullptr);
    ~AppState() override;

    // ---- services ----
    AppSettings &settings() const { return m_settings; }
    NameStore &store() const { return *m_store; }
    LiveSpaceProvider &provider() const { return *m_provider; }
    DesktopCatalog &catalog() const { return *m_catalog; }
    SpaceSwitcher &switcher() const { return *m_switcher; }
    NotesStore &notes() const { return *m_notes; }
    AutomationStore &automations() const { return *m_automations; }
    AutomationRunner &automationRunner() const { return *m_automationRunner; }
    AutomationTriggerWatcher &automationWatcher() const { return *m_automationWatcher; }
    // Absent when the tracking database could not be opened.
    TrackingStore *tracking() const { return m_tracking.get(); }
    // What was wrong with the tracking file at start; tracking() is absent when it stays off.
    const std::optional<storedfile::Problem> &trackingProblem() const { return m_trackingProblem; }
    UsageSampler *sampler() const { return m_sampler.get(); }
    InputCapabilityWatcher &inputCapabilityWatcher() { return m_inputCapabilityWatcher; }
    IdleMonitor &idleMonitor() const { return m_trackingFeed->idleMonitor(); }
    TrackingFeed &trackingFeed() const { return *m_trackingFeed; }
    // Every stored file whose writes fail: names, notes, tracking, preferences.
    WriteFailures &writeFailures() { return m_writeFailures; }
    SystemActionExecutor &actionExecutor() const { return *m_actionExecutor; }
    EwmhSupport &ewmh() const { return *m_ewmh; }
    DisplayHelpers &displayHelpers() const { return *m_displayHelpers; }
    SessionState &sessionState() const { return *m_sessionState; }
    WindowPictureSource *windowPictures() const { return m_env.windowPictures; }

    // ---- callbacks, set by their receivers after construction ----
    std::function<void(const Desktop &, const QList<SwitchSettle::Entry> &)> onLinkedSwitchSettled;
    std::function<void(const Desktop &)> onDesktopSwitched;
    std::function<void(const std::optional<Desktop> &)> onCurrentDesktopChanged;

    // ---- switching; every completion runs on the main thread ----
    // One desktop through the switcher, or a linked group display after display;
    // a catalog refresh is queued after a success.
    void switchTo(const QString &key, SwitchCompletion done);
    void switchLinked(QList<Desktop> group, SwitchCompletion done);
    void switchBack(SwitchCompletion done);
    void switchCarryingWindow(const QString &key, const std::optional<QString> &displayUuid,
                              std::function<void()> whenLanded, SwitchCompletion done);
    // Starts the run and returns at once; done, when given, hears the report on the
    // main thread unless `context` is gone by then.
    void runAutomation(const Automation &automation, QObject *context = nullptr,
                       std::function<void(const AutomationRunReport &)> done = {});

    // What is kept per desktop key besides its name (its note, its automations)
    // moves to another key, as when a forgotten name is given to a present desktop.
    void moveDesktopData(const QString &fromKey, const QString &toKey);

    // ---- refresh handling ----
    void handleRefresh(const SpaceSnapshot &snapshot);
    void updateCurrentDesktops();
    void announceSwitchedDesktops();
    void updateTrackingInput();

    const std::map<QString, QString> &lastCurrentKeys() const { return m_lastCurrentKeys; }
    const std::optional<QString> &lastAnnouncedKey() const { return m_lastAnnouncedKey; }
    LinkedSwitcher &linkedSwitcher() const { return *m_linkedSwitcher; }
    static constexpr double idlePollInterval = TrackingFeed::idlePollInterval;

    // Why the desktop-overview key cannot open the Board (another program holds
    // it, or the keyboard has no such key); none while it works or is off.
    const std::optional<QString> &overviewKeyProblem() const { return m_overviewKeyProblem; }
    void setOverviewKeyProblem(const std::optional<QString> &problem);

signals:
    void overviewKeyProblemChanged();
    // A desktop was deleted and its data is about to be removed: whoever holds
    // something of it lets it go, so that nothing writes it again.
    void desktopDeleted(const QString &key);

private:
    void addBelongingHolders();
    void queueCatalogRefresh();
    void post(std::function<void()> task);
    void toast(const QString &text) const;
    void handleSession(AutomationAction::SessionOp op, const std::optional<QString> &name);
    void subscribeToSettings();
    void changeSwipe(const std::function<void(SwipeConfig &)> &change);
    std::optional<SamplerInput> trackingInput() const;

    AppSettings &m_settings;
    AppEnvironment m_env;
    InputCapabilityWatcher m_inputCapabilityWatcher;
    std::unique_ptr<NotificationSender> m_ownNotifications;
    std::unique_ptr<ChildSessions> m_ownChildSessions;
    std::unique_ptr<NotificationScheduler> m_notificationScheduler;
    std::unique_ptr<SystemActionExecutor> m_actionExecutor;
    WriteFailures m_writeFailures;
    std::unique_ptr<NameStore> m_store;
    std::unique_ptr<EwmhSupport> m_ewmh;
    std::unique_ptr<DisplayHelpers> m_displayHelpers;
    std::unique_ptr<SessionState> m_sessionState;
    std::shared_ptr<LiveSpaceProvider> m_provider;
    std::unique_ptr<DesktopBelongings> m_belongings;
    std::unique_ptr<DesktopCatalog> m_catalog;
    std::unique_ptr<NotesStore> m_notes;
    std::unique_ptr<AutomationStore> m_automations;
    std::unique_ptr<AutomationRunner> m_automationRunner;
    std::unique_ptr<AutomationTriggerWatcher> m_automationWatcher;
    std::unique_ptr<TrackingStore> m_tracking;
    std::optional<storedfile::Problem> m_trackingProblem;
    std::unique_ptr<UsageSampler> m_sampler;
    std::unique_ptr<TrackingFeed> m_trackingFeed;
    std::unique_ptr<SpaceSwitcher> m_switcher;
    std::unique_ptr<LinkedSwitcher> m_linkedSwitcher;

    std::map<QString, QString> m_lastCurrentKeys;
    std::optional<QString> m_lastAnnouncedKey;
    std::optional<QString> m_overviewKeyProblem;
};

} // namespace vorlune::app
