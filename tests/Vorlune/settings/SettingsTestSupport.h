#pragma once

#include "Vorlune/FakeAppStateTest.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/AppState.h"
#include "Vorlune/input/GlobalShortcuts.h"
#include "Vorlune/settings/SettingsHost.h"
#include "Vorlune/settings/SettingsRouter.h"
#include "Vorlune/settings/SettingsWindow.h"
#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/state/SystemLog.h"
#include "Vorlune/state/UpdateController.h"
#include "Vorlune/widgets/FakeAlerts.h"
#include "core/spaces/Permissions.h"
#include "platform/fake/FakeCapabilityProbe.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vorlune::test {

// Points XDG_CONFIG_HOME into a folder for as long as it lives.
struct ScopedConfigHome {
    explicit ScopedConfigHome(const QString &folder) : old(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", folder.toUtf8());
    }
    ~ScopedConfigHome() { qputenv("XDG_CONFIG_HOME", old); }
    QByteArray old;
};

// An AppState over the fake window manager, handed to the settings window as the
// start-up hands the live one, with the autostart folder inside a temporary folder.
class SettingsFixture : public ::testing::Test {
protected:
    SettingsFixture()
        : configHome(dir.filePath(QStringLiteral("config"))),
          fakes(dir.path()),
          settings(dir.filePath(QStringLiteral("preferences.json"))),
          state(settings, fakes.environment()),
          shortcuts(settings, nullptr),
          permissions(probe)
    {
        for (const QString &name : app::ShortcutName::fixed())
            shortcuts.makeName(name, app::ShortcutName::defaultCombination(name));
        app::SettingsServices &services = host.services;
        services.catalog = &state.catalog();
        services.settings = &settings;
        services.notes = &state.notes();
        services.ewmh = &state.ewmh();
        services.windowPictures = state.windowPictures();
        services.moveDesktopData = [this](const QString &fromKey, const QString &toKey) {
            state.moveDesktopData(fromKey, toKey);
        };
        services.overviewKeyProblem = [this] { return state.overviewKeyProblem(); };
        services.shortcuts = &shortcuts;
        services.alerts = alerts;
        services.updates = &updates;
        services.permissions = &permissions;
        app::SystemLog::setSink([this](const QString &line) { logLines << line; });
    }

    ~SettingsFixture() override
    {
        app::SystemLog::setSink({});
    }

    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir dir;
    // Outlives the state, whose catalog takes the window with it.
    app::SettingsHost host;
    ScopedConfigHome configHome;
    FakeAppEnvironment fakes;
    app::AppSettings settings;
    app::AppState state;
    app::GlobalShortcuts shortcuts;
    app::UpdateController updates;
    fake::FakeCapabilityProbe probe;
    Permissions permissions;
    QStringList logLines;
    std::shared_ptr<FakeAlerts> alerts = std::make_shared<FakeAlerts>();
};

// The texts a picker offers, in order.
inline QStringList itemTexts(const QComboBox &picker)
{
    QStringList texts;
    for (int i = 0; i < picker.count(); ++i)
        texts << picker.itemText(i);
    return texts;
}

// Picks an entry of a picker as a user does, so that the pane hears of it.
inline void choose(QComboBox &picker, int index)
{
    picker.setCurrentIndex(index);
    emit picker.activated(index);
}

} // namespace vorlune::test
