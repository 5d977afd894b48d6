#pragma once

#include <gtest/gtest.h>

#include "Vorlune/FakeAppEnvironment.h"
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/AppState.h"
#include "Vorlune/state/SystemLog.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/switching/SpaceSwitcher.h"
#include "platform/fake/FakeWindowServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace vorlune::app::test {

using fake::FakeWindowServer;

// An AppState over the fake window manager, with a real name store, notes and
// automations in a temporary folder.
class BoardTest : public vorlune::test::FakeAppStateTest {
protected:
    // Two displays, A (ids 1..) and B (ids 101..), side by side.
    void buildTwoDisplays(int countA, int countB)
    {
        fakes.useTwoDisplays(countA, countB);
        build();
    }

    // The shared "Main" display every monitor shows.
    void buildMain(int count)
    {
        fakes.useOneDisplay(count);
        build();
    }

    void build()
    {
        state = std::make_unique<AppState>(*settings, fakes.quietEnvironment());
        engine = std::make_shared<vorlune::test::LandingEngine>(*fakes.server);
        state->switcher().engineOverride = QList<std::shared_ptr<SpaceSwitching>>{engine};
    }

    template <typename Condition>
    bool waitFor(Condition condition)
    {
        QElapsedTimer waited;
        waited.start();
        while (!condition() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return condition();
    }

    // Lets queued deliveries (catalog and preference announcements) arrive.
    static void settle() { QCoreApplication::processEvents(); }

    QString key(quint64 id) const { return FakeWindowServer::spaceUuid(id); }

    void rename(quint64 id, const QString &name)
    {
        const auto renamed = state->catalog().rename(key(id), name);
        ASSERT_TRUE(renamed) << renamed.error().description().toStdString();
    }

    // Names A-2 and B-2 "Mail" and links them; returns the link key.
    QString linkMailDesktops()
    {
        settings->setDisplayLinkMode(DisplayLinkMode::linked);
        rename(2, QStringLiteral("Mail"));
        const auto first = state->catalog().desktopForKey(key(2));
        const auto linked = state->catalog().link(*first, key(102), FakeWindowServer::displayB);
        EXPECT_TRUE(linked);
        return linked.value_or(QString());
    }

    std::shared_ptr<vorlune::test::LandingEngine> engine;
};

} // namespace vorlune::app::test
