#pragma once

// The application's state over fakes, for tests and benchmarks alike: no test
// framework here.

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/AppState.h"
#include "core/common/Clock.h"
#include "core/spaces/SystemEvents.h"
#include "platform/fake/FakeDisplaySource.h"
#include "platform/fake/FakeHelperWindowHost.h"
#include "platform/fake/FakeSessionProbe.h"
#include "platform/fake/FakeWindowServer.h"
#include "platform/fake/ManualClock.h"
#include "platform/fake/RecordingGestureSink.h"
#include "platform/fake/SilentNotificationSender.h"
#include "support/LandingEngine.h"

#include <QDir>
#include <QRect>
#include <map>
#include <memory>

namespace vorlune::test {

// The system's time, on which no scheduled call ever runs.
class QuietClock final : public Clock {
public:
    double now() const override { return Clock::system()->now(); }
    QDateTime wallNow() const override { return Clock::system()->wallNow(); }
    std::unique_ptr<ScheduledCall> schedule(double, std::function<void()>) override
    {
        return std::make_unique<Never>();
    }
    void schedule(double, QObject *, std::function<void()>) override {}
    bool sleep(double seconds, const CancelToken &cancel) override { return Clock::system()->sleep(seconds, cancel); }

private:
    struct Never final : ScheduledCall {
        void cancel() override {}
    };
};

// Everything an AppState needs, made of fakes: two displays of the fake window
// manager, a session, system events, and the data files in `folder`.
struct FakeAppEnvironment {
    explicit FakeAppEnvironment(const QString &folder, int desktopsOnA = 3, int desktopsOnB = 3) : m_folder(folder)
    {
        useTwoDisplays(desktopsOnA, desktopsOnB);
    }

    // Displays A (ids 1..) and B (ids 101..), side by side; replaces the window manager.
    void useTwoDisplays(int desktopsOnA, int desktopsOnB)
    {
        server = fake::FakeWindowServer::withTwoDisplays(desktopsOnA, desktopsOnB);
        displays.monitors = {{1, fake::FakeWindowServer::displayA, QStringLiteral("Left"), QRect(0, 0, 1000, 800)},
                             {2, fake::FakeWindowServer::displayB, QStringLiteral("Right"), QRect(1000, 0, 1000, 800)}};
        displays.pointer = QPoint(10, 10);
    }

    // The one shared display "Main", shown by a single monitor called `monitorUuid`;
    // replaces the window manager.
    void useOneDisplay(int desktops, const QString &monitorUuid = QStringLiteral("Main"),
                       const QRect &bounds = QRect(0, 0, 1000, 800))
    {
        server = fake::FakeWindowServer::withDesktops(desktops);
        displays.monitors = {{1, monitorUuid, QStringLiteral("Screen"), bounds}};
        displays.pointer = QPoint(10, 10);
    }

    app::AppEnvironment environment()
    {
        app::AppEnvironment env;
        env.windowServer = server.get();
        env.displays = &displays;
        env.session = &session;
        env.systemEvents = &events;
        env.gestureSink = std::make_shared<fake::RecordingGestureSink>();
        env.helperWindowHost = std::make_shared<fake::FakeHelperWindowHost>();
        env.notifications = &notifications;
        env.secondsSinceInput = [] { return 0.0; };
        env.frontmostApplication = [] { return std::optional<app::FrontmostApp>(); };
        env.switchRuntime.clock = std::make_shared<fake::ManualClock>();
        const QDir data(m_folder);
        env.namesPath = data.filePath(QStringLiteral("data/desktops.json"));
        env.notesDirectory = data.filePath(QStringLiteral("data/Notes"));
        env.automationsPath = data.filePath(QStringLiteral("data/automations.json"));
        env.trackingPath = data.filePath(QStringLiteral("data/tracking.sqlite"));
        return env;
    }

    // The same, with no toasts shown and nothing the state schedules ever run.
    app::AppEnvironment quietEnvironment()
    {
        app::AppEnvironment env = environment();
        env.showToast = [](const QString &, double) {};
        env.clock = std::make_shared<QuietClock>();
        return env;
    }

    std::unique_ptr<fake::FakeWindowServer> server;
    fake::FakeDisplaySource displays;
    fake::FakeSessionProbe session;
    SystemEvents events;
    fake::SilentNotificationSender notifications;

private:
    QString m_folder;
};

} // namespace vorlune::test
