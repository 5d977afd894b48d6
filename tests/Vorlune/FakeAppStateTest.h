#pragma once

#include <gtest/gtest.h>

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/AppState.h"
#include "Vorlune/state/SystemLog.h"
#include "support/FakeAppEnvironment.h"

#include <QTemporaryDir>

namespace vorlune::test {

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
