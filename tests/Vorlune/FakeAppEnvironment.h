#pragma once

#include <gtest/gtest.h>

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/AppState.h"
#include "Vorlune/state/SystemLog.h"
#include "core/switching/SpaceSwitching.h"
#include "core/automations/NotificationSender.h"
#include "core/spaces/SystemEvents.h"
#include "platform/fake/FakeDisplaySource.h"
#include "platform/fake/FakeHelperWindowHost.h"
#include "platform/fake/FakeSessionProbe.h"
#include "platform/fake/FakeWindowServer.h"
#include "platform/fake/ManualClock.h"
#include "platform/fake/RecordingGestureSink.h"

#include <QDir>
#include <QTemporaryDir>

namespace vorlune::test {

// Lands at once by making the fake window manager show the desktop; a display
// already showing it answers alreadyThere, one listed in `refuse` that failure.
class LandingEngine final : public SpaceSwitching {
public:
    explicit LandingEngine(fake::FakeWindowServer &server) : m_server(server) {}
    EngineKind kind() const override { return EngineKind::helperWindow; }
    void switchTo(const Space &space, const DisplayId &display, const SpaceSnapshot &snapshot, SwitchCompletion done,
                  CancelToken) override
    {
        SwitchOutcome outcome = SwitchResult{true, EngineKind::helperWindow, 1, 0.1};
        const auto shown = snapshot.displaySpacesForUuid(display.uuid);
        if (shown && shown->currentId == space.id)
            outcome = std::unexpected(SwitchFailure(SwitchError::Kind::alreadyThere));
        else if (const auto refused = refuse.find(display.uuid); refused != refuse.end())
            outcome = std::unexpected(refused->second);
        else
            m_server.setCurrentSpace(display.uuid, space.id.raw);
        landed << space.id.raw;
        SwitchRuntime::mainThread()([done = std::move(done), outcome] { done(outcome); });
    }

    std::map<QString, SwitchFailure> refuse;
    // Every desktop asked for, in order, whether or not it landed.
    QList<quint64> landed;

private:
    fake::FakeWindowServer &m_server;
};

// Everything an AppState needs, made of fakes: two displays of the fake window
// manager, a session, system events, and the data files in `folder`.
struct FakeAppEnvironment {
    class NullNotificationSender : public NotificationSender {
    public:
        std::expected<quint32, QString> send(const QString &, const QString &, quint32) override { return 1; }
    };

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
    void useOneDisplay(int desktops, const QString &monitorUuid = QStringLiteral("Main"))
    {
        server = fake::FakeWindowServer::withDesktops(desktops);
        displays.monitors = {{1, monitorUuid, QStringLiteral("Screen"), QRect(0, 0, 1000, 800)}};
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
        env.schedule = [](double, QObject *, std::function<void()>) {};
        return env;
    }

    std::unique_ptr<fake::FakeWindowServer> server;
    fake::FakeDisplaySource displays;
    fake::FakeSessionProbe session;
    SystemEvents events;
    NullNotificationSender notifications;

private:
    QString m_folder;
};

// A test of an AppState over `fakes`, its preferences and data in `dir`; it
// hears the system log, and drops the state before the fakes it stands on.
class FakeAppStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        app::SystemLog::setSink([this](const QString &line) { logLines << line; });
        settings = std::make_unique<app::AppSettings>(dir.filePath(QStringLiteral("preferences.json")));
    }

    void TearDown() override
    {
        state.reset();
        app::SystemLog::setSink({});
    }

    QTemporaryDir dir;
    FakeAppEnvironment fakes{dir.path()};
    std::unique_ptr<app::AppSettings> settings;
    std::unique_ptr<app::AppState> state;
    QStringList logLines;
};

} // namespace vorlune::test
