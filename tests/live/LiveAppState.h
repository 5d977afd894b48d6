#pragma once

#include <gtest/gtest.h>

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/AppState.h"
#include "Vorlune/shell/LiveEnvironment.h"
#include "platform/fake/SilentNotificationSender.h"
#include "support/LiveDesktop.h"

#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace vorlune::test {

// What a live AppState stands on besides its preferences: the test desktop's
// window manager, every data file in a temporary folder, and quiet notifications.
struct LiveAppFiles {
    // The live environment, made afresh; its ids, names, notes, automations and
    // tracking all go to `folder`.
    app::AppEnvironment environment()
    {
        live = std::make_unique<app::LiveEnvironment>(
            QDBusConnection::systemBus(), x11::X11WindowServer::Options{{}, folder.filePath("ids.json")});
        app::AppEnvironment env = live->environment();
        env.notifications = &notifications;
        env.namesPath = folder.filePath("desktops.json");
        env.notesDirectory = folder.filePath("Notes");
        env.automationsPath = folder.filePath("automations.json");
        env.trackingPath = folder.filePath("tracking.sqlite");
        return env;
    }

    QString preferencesPath() const { return folder.filePath("preferences.json"); }

    QTemporaryDir folder;
    // Keeps a test's pomodoro breaks off the desktop's notification service.
    fake::SilentNotificationSender notifications;
    std::unique_ptr<app::LiveEnvironment> live;
};

// A test of a live AppState on the test desktop, which it arranges before each
// test and whose desktop count it puts back after; skipped without a display.
// A subclass's SetUp returns at once when this one skipped or failed.
class LiveAppStateTest : public testing::Test {
protected:
    LiveAppStateTest(int desktopCount, int shownDesktop) : m_desktopCount(desktopCount), m_shownDesktop(shownDesktop) {}

    void SetUp() override
    {
        if (!desktop.isOpen())
            GTEST_SKIP() << "no X display: run the tests through scripts/test";
        previousCount = desktop.rootCardinal("_NET_NUMBER_OF_DESKTOPS");
        ASSERT_TRUE(showDesktops(desktop, m_desktopCount, m_shownDesktop));
    }

    bool ready() const { return !IsSkipped() && !HasFatalFailure(); }

    // The live AppState over `files`, its toasts kept off the screen.
    void buildState()
    {
        app::AppEnvironment env = files.environment();
        env.showToast = [](const QString &, double) {};
        state = std::make_unique<app::AppState>(settings, std::move(env));
    }

    void TearDown() override
    {
        state.reset();
        files.live.reset();
        if (previousCount)
            run({"wmctrl", "-n", QString::number(*previousCount)});
    }

    LiveDesktop desktop;
    std::optional<quint32> previousCount;
    LiveAppFiles files;
    app::AppSettings settings{files.preferencesPath()};
    std::unique_ptr<app::AppState> state;

private:
    int m_desktopCount;
    int m_shownDesktop;
};

// The same, with the state built before each test and the feature's controller
// over it, made by the subclass.
template <typename Controller>
class LiveControllerTest : public LiveAppStateTest {
protected:
    using LiveAppStateTest::LiveAppStateTest;

    virtual std::unique_ptr<Controller> makeController() = 0;

    void SetUp() override
    {
        LiveAppStateTest::SetUp();
        if (!ready())
            return;
        buildState();
        controller = makeController();
    }

    void TearDown() override
    {
        controller.reset();
        LiveAppStateTest::TearDown();
    }

    std::unique_ptr<Controller> controller;
};

} // namespace vorlune::test
