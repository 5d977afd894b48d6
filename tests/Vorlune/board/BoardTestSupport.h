#pragma once

#include <gtest/gtest.h>

#include "Vorlune/FakeAppStateTest.h"
#include "Vorlune/board/BoardDesktopOperations.h"
#include "Vorlune/board/BoardSurface.h"
#include "Vorlune/board/BoardTileGrid.h"
#include "Vorlune/board/DesktopGridView.h"
#include "Vorlune/board/BoardController.h"
#include "Vorlune/board/BoardModel.h"
#include "Vorlune/shell/BoardWiring.h"
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/AppState.h"
#include "Vorlune/state/SystemLog.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/switching/SpaceSwitcher.h"
#include "core/switching/VirtualOverview.h"
#include "platform/fake/FakeWindowServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace vorlune::app::test {

using fake::FakeWindowServer;

// The virtual overview on whichever display the fake window manager controls,
// with pauses that end at once, so a whole run completes inside its call.
class InstantOverview : public VirtualOverview {
public:
    using VirtualOverview::VirtualOverview;
    std::optional<QRectF> displayFrameForDisplayUuid(const QString &) override { return QRectF(0, 0, 1000, 800); }
    AsyncTask<void> pauseSeconds(double) override { co_return; }
};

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

    BoardServices services() const { return boardServices(*state); }
    BoardDesktopOperations::Services operationServices() const { return boardOperationServices(*state); }
    std::unique_ptr<BoardModel> newModel() const
    {
        return std::make_unique<BoardModel>(state->catalog(), *settings, state->provider(), state->store());
    }

    // The fake window manager as the overview drives it; `fakes` owns it.
    std::shared_ptr<DesktopControl> desktopControl() const
    {
        return std::shared_ptr<DesktopControl>(std::shared_ptr<void>(), static_cast<DesktopControl *>(fakes.server.get()));
    }

    // Without a screen frame the overview finds no display, and every operation fails.
    BoardDesktopOperations::DriverFactory instantOverviews(bool withScreen = true) const
    {
        return [control = desktopControl(), withScreen] {
            return std::make_shared<InstantOverview>(control, [withScreen] {
                return withScreen ? std::optional<QRectF>(QRectF(0, 0, 1000, 800)) : std::nullopt;
            });
        };
    }

    template <typename Condition>
    bool waitFor(Condition condition)
    {
        QElapsedTimer waited;
        waited.start();
        while (!condition() && waited.elapsed() < 10'000)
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
        const auto linked = state->catalog().links().link(*first, key(102), FakeWindowServer::displayB);
        EXPECT_TRUE(linked);
        return linked.value_or(QString());
    }

    std::shared_ptr<vorlune::test::LandingEngine> engine;
};

// The Board's controller over the fakes, its toasts and alerts written down; the
// desktop operations once a test gives it some.
class BoardControllerFixture : public BoardTest {
protected:
    void makeController()
    {
        controller = std::make_unique<BoardController>(services(), fakes.displays);
        controller->showToast = [this](const QString &text, double seconds) {
            toasts << text;
            durations << seconds;
        };
        controller->showAlert = [this](const QString &message, const QString &text, QScreen *) {
            alerts << message + QStringLiteral(": ") + text;
        };
    }

    void useOperations(BoardDesktopOperations::DriverFactory makeDriver)
    {
        operations = std::make_unique<BoardDesktopOperations>(operationServices(), std::move(makeDriver));
        controller->setDesktopOperations(operations.get());
    }

    void TearDown() override
    {
        controller.reset();
        operations.reset();
        BoardTest::TearDown();
    }

    BoardSurface &surface(int i = 0) const { return *controller->surfaces().at(i); }
    BoardModel &model(int i = 0) const { return surface(i).model(); }
    BoardTileGrid &grid(int i = 0) const { return *surface(i).gridView().tileGrid(); }

    std::unique_ptr<BoardDesktopOperations> operations;
    std::unique_ptr<BoardController> controller;
    QStringList toasts;
    QList<double> durations;
    QStringList alerts;
};

} // namespace vorlune::app::test
