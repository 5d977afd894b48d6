#pragma once

#include <gtest/gtest.h>

#include "Vorlune/AppState.h"
#include "Vorlune/LiveEnvironment.h"
#include "core/automations/NotificationSender.h"
#include "support/LiveDesktop.h"

#include <QTemporaryDir>
#include <memory>

namespace vorlune::test {

// Keeps a test's pomodoro breaks off the desktop's notification service.
class SilentNotifications : public NotificationSender {
public:
    std::expected<quint32, QString> send(const QString &, const QString &, quint32) override { return 1; }
};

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
    SilentNotifications notifications;
    std::unique_ptr<app::LiveEnvironment> live;
};

// Gives the window manager `count` desktops and shows the one at `current`.
inline testing::AssertionResult showDesktops(const LiveDesktop &desktop, int count, int current)
{
    run({"wmctrl", "-n", QString::number(count)});
    if (!desktop.waitForCardinal("_NET_NUMBER_OF_DESKTOPS", quint32(count)))
        return testing::AssertionFailure() << "the window manager did not make " << count << " desktops";
    run({"wmctrl", "-s", QString::number(current)});
    if (!desktop.waitForCardinal("_NET_CURRENT_DESKTOP", quint32(current)))
        return testing::AssertionFailure() << "the window manager did not show desktop " << current;
    return testing::AssertionSuccess();
}

} // namespace vorlune::test
