/*
 * Provides a fixture that runs a real AppState over fake platform parts. SetUp creates the
 * settings and catches the log; the test then calls buildTwoDisplays or buildMain, which prepare
 * the server and the monitors before build wires them into an environment and creates the state
 * and its engine. Until then server, state and engine are null. Switches go to LandingEngine,
 * which changes the fake server, and waitFor and settle run the event loop so that results can
 * arrive.
 */
#pragma once

#include <gtest/gtest.h>

#include "Vorlune/AppSettings.h"
#include "Vorlune/AppState.h"
#include "Vorlune/SystemLog.h"
#include "core/automations/NotificationSender.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/spaces/SystemEvents.h"
#include "core/switching/SpaceSwitcher.h"
#include "platform/fake/FakeDisplaySource.h"
#include "platform/fake/FakeHelperWindowHost.h"
#include "platform/fake/FakeSessionProbe.h"
#include "platform/fake/FakeWindowServer.h"
#include "platform/fake/ManualSwitchClock.h"
#include "platform/fake/RecordingGestureSink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace vorlune::app::test {

using fake::FakeWindowServer;

// Answers each notification with success and the value 1, without showing anything.
class NullNotificationSender : public NotificationSender {
public:
    std::expected<quint32, QString> send(const QString &, const QString &, quint32) override { return 1; }
};

// Lands by making the fake window manager show the desktop, as a real engine would.
class LandingEngine final : public SpaceSwitching {
public:
    explicit LandingEngine(FakeWindowServer &server) : m_server(server) {}
    EngineKind kind() const override { return EngineKind::helperWindow; }
    void switchTo(const Space &space, const DisplayId &display, const SpaceSnapshot &snapshot,
                  SwitchCompletion done, CancelToken) override
    {
        SwitchOutcome outcome = SwitchResult{true, EngineKind::helperWindow, 1, 0.01};
        // The snapshot passed in decides this, not the server's present state. A display the
        // snapshot does not know counts as not yet showing the desktop, so the server is asked to
        // switch.
        const auto shown = snapshot.displaySpacesForUuid(display.uuid);
        if (shown && shown->currentId == space.id)
            outcome = std::unexpected(SwitchFailure(SwitchError::Kind::alreadyThere));
        else
            m_server.setCurrentSpace(display.uuid, space.id.raw);
        landed << space.id.raw;
        // The completion goes through the runtime's main-thread runner instead of being called
        // here. The lambda owns done and a copy of the outcome, so it needs nothing from this call
        // once it returns.
        SwitchRuntime::mainThread()([done = std::move(done), outcome] { done(outcome); });
    }

    // Raw ids in the order they were asked for, including those answered with alreadyThere.
    QList<quint64> landed;

private:
    FakeWindowServer &m_server;
};

// An AppState over the fake window manager, with a real name store, notes and
// automations in a temporary folder.
class BoardTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The sink captures the fixture, so TearDown has to clear it before the fixture is
        // destroyed.
        SystemLog::setSink([this](const QString &line) { logLines << line; });
        settings = std::make_unique<AppSettings>(dir.filePath(QStringLiteral("preferences.json")));
    }

    void TearDown() override
    {
        // The state goes first, while the fakes it points to are alive and lines logged during its
        // shutdown can still reach logLines.
        state.reset();
        SystemLog::setSink({});
    }

    // Two displays, A (ids 1..) and B (ids 101..), side by side.
    void buildTwoDisplays(int countA, int countB)
    {
        server = FakeWindowServer::withTwoDisplays(countA, countB);
        displays.monitors = {{1, FakeWindowServer::displayA, QStringLiteral("Left"), QRect(0, 0, 1000, 800)},
                             {2, FakeWindowServer::displayB, QStringLiteral("Right"), QRect(1000, 0, 1000, 800)}};
        // Inside the left monitor, which covers x from 0 to 999, so the pointer starts on display
        // A.
        displays.pointer = QPoint(10, 10);
        build();
    }

    // The shared "Main" display every monitor shows.
    void buildMain(int count)
    {
        server = FakeWindowServer::withDesktops(count);
        displays.monitors = {{1, QStringLiteral("Main"), QStringLiteral("Screen"), QRect(0, 0, 1000, 800)}};
        displays.pointer = QPoint(10, 10);
        build();
    }

    // Needs server to be set already. The environment gets plain pointers to the server and to
    // members of the fixture, which must therefore outlive the state.
    void build()
    {
        AppEnvironment env;
        env.windowServer = server.get();
        env.displays = &displays;
        env.session = &session;
        env.systemEvents = &events;
        env.gestureSink = std::make_shared<fake::RecordingGestureSink>();
        env.helperWindowHost = std::make_shared<fake::FakeHelperWindowHost>();
        env.notifications = &notifications;
        env.secondsSinceInput = [] { return 0.0; };
        env.frontmostApplication = [] { return std::optional<FrontmostApp>(); };
        env.switchRuntime.clock = std::make_shared<fake::ManualSwitchClock>();
        env.namesPath = dir.filePath(QStringLiteral("data/desktops.json"));
        env.notesDirectory = dir.filePath(QStringLiteral("data/Notes"));
        env.automationsPath = dir.filePath(QStringLiteral("data/automations.json"));
        env.trackingPath = dir.filePath(QStringLiteral("data/tracking.sqlite"));
        env.showToast = [](const QString &, double) {};
        // Drops the callback, so nothing the state schedules through this hook runs; a test cannot
        // wait for such work.
        env.schedule = [](double, QObject *, std::function<void()>) {};
        state = std::make_unique<AppState>(*settings, std::move(env));
        engine = std::make_shared<LandingEngine>(*server);
        // The fixture shares ownership of the engine so that a test can read what landed.
        state->switcher().engineOverride = QList<std::shared_ptr<SpaceSwitching>>{engine};
    }

    template <typename Condition>
    bool waitFor(Condition condition)
    {
        QElapsedTimer waited;
        waited.start();
        while (!condition() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Checked once more, so a result that came in during the last pass still counts. A timeout
        // only returns false: the caller has to assert on it.
        return condition();
    }

    // Lets queued deliveries (catalog and preference announcements) arrive.
    static void settle() { QCoreApplication::processEvents(); }

    QString key(quint64 id) const { return FakeWindowServer::spaceUuid(id); }

    void rename(quint64 id, const QString &name)
    {
        // A fatal assertion leaves only this helper, so the calling test carries on after a failed
        // rename.
        const auto renamed = state->catalog().rename(key(id), name);
        ASSERT_TRUE(renamed) << renamed.error().description().toStdString();
    }

    // Names A-2 and B-2 "Mail" and links them; returns the link key.
    QString linkMailDesktops()
    {
        // Needs two displays with at least two desktops each: 2 is the second on A and 102 the
        // second on B. A failed link is recorded as a test failure and gives an empty key.
        settings->setDisplayLinkMode(DisplayLinkMode::linked);
        rename(2, QStringLiteral("Mail"));
        const auto first = state->catalog().desktopForKey(key(2));
        const auto linked = state->catalog().link(*first, key(102), FakeWindowServer::displayB);
        EXPECT_TRUE(linked);
        return linked.value_or(QString());
    }

    // Members are destroyed in reverse order, so the engine and the state go before the settings,
    // the fakes and the server, and the folder with the data files goes after them all.
    QTemporaryDir dir;
    std::unique_ptr<FakeWindowServer> server;
    fake::FakeDisplaySource displays;
    fake::FakeSessionProbe session;
    SystemEvents events;
    NullNotificationSender notifications;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<AppState> state;
    std::shared_ptr<LandingEngine> engine;
    QStringList logLines;
};

} // namespace vorlune::app::test
