/*
 * Builds a tray controller on a live AppState inside the test process and triggers its menu
 * actions directly, with no click on a tray icon. One test follows an action through to the real
 * desktop change, the other removes the target desktop first and watches the toast that reports
 * the failure. The controller's callbacks reach into the state, so the fixture creates the state
 * first and destroys it last of the two.
 */
#include <gtest/gtest.h>

#include "LiveAppState.h"
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/AppState.h"
#include "Vorlune/tray/TrayController.h"
#include "Vorlune/widgets/FakeAlerts.h"
#include "Vorlune/widgets/Toast.h"
#include "core/catalog/DesktopCatalog.h"
#include "support/LiveDesktop.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWidget>

using namespace vorlune;
using namespace vorlune::app;

namespace {

// Compares the exact text and looks only at the menu's own actions, not into submenus. Returns
// null when nothing matches.
QAction *actionTitled(const QMenu &menu, const QString &title)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

class TrayLiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!desktop.isOpen())
            GTEST_SKIP() << "no X display: run the tests through scripts/test";
        ASSERT_TRUE(test::showDesktops(desktop, 4, 0));
        state = std::make_unique<AppState>(settings, files.environment());
        controller = std::make_unique<TrayController>(TrayController::Services{
            settings, state->catalog(), state->provider(), state->switcher(), state->automations(),
            [this](const Automation &automation) { state->runAutomation(automation); }, SwitchActions::of(*state),
            alerts});
    }

    void TearDown() override
    {
        // Lets work on the global thread pool finish, for up to five seconds, before the objects
        // it may still use are destroyed.
        QThreadPool::globalInstance()->waitForDone(5000);
        // The controller goes first because its callback for running automations dereferences
        // `state`.
        controller.reset();
        state.reset();
        files.live.reset();
    }

    test::LiveDesktop desktop;
    test::LiveAppFiles files;
    AppSettings settings{files.preferencesPath()};
    std::unique_ptr<AppState> state;
    vorlune::test::FakeAlerts alerts;
    std::unique_ptr<TrayController> controller;
};

} // namespace

TEST_F(TrayLiveTest, MenuListsTheDesktopsByNameAndSwitchesToTheOneChosen)
{
    // Index 2 is the third desktop, so the new name takes the place of \"Desktop 3\" in the list
    // checked below.
    const QString key = state->catalog().displays().value(0).desktops.value(2).key;
    ASSERT_TRUE(state->catalog().rename(key, QStringLiteral("Write")));
    QMenu menu;
    controller->rebuildMenu(menu);
    for (const char *name : {"Desktop 1", "Desktop 2", "Write", "Desktop 4"})
        EXPECT_TRUE(actionTitled(menu, QString::fromUtf8(name))) << name;

    QAction *write = actionTitled(menu, QStringLiteral("Write"));
    ASSERT_TRUE(write && write->menu());
    actionTitled(*write->menu(), QStringLiteral("Switch to This Desktop"))->trigger();
    // The root property counts from 0, so the third desktop reads as 2.
    EXPECT_TRUE(test::waitUntil([&] { return desktop.rootCardinal("_NET_CURRENT_DESKTOP") == 2u; }, 20'000));
}

TEST_F(TrayLiveTest, AFailedSwitchShowsItsSentenceWithoutTakingTheFocus)
{
    // Remembers which widget had the focus, or that none had, to compare once the toast is up.
    const std::optional<quint32> focusBefore = [&]() -> std::optional<quint32> {
        QWidget *focused = QApplication::focusWidget();
        return focused ? std::optional<quint32>(quint32(focused->winId())) : std::nullopt;
    }();
    // The desktop and its submenu are taken while four desktops exist. Cutting the count to 3
    // leaves 0 to 2, so the action then aims at index 3, which is gone.
    const Desktop gone = state->catalog().displays().value(0).desktops.value(3);
    std::unique_ptr<QMenu> submenu(controller->desktopSubmenu(gone, nullptr));
    test::run({"wmctrl", "-n", "3"});
    ASSERT_TRUE(desktop.waitForCardinal("_NET_NUMBER_OF_DESKTOPS", 3));
    QElapsedTimer sinceSwitch;
    sinceSwitch.start();
    actionTitled(*submenu, QStringLiteral("Switch to This Desktop"))->trigger();

    ASSERT_TRUE(test::waitUntil([] { return Toast::panel() != nullptr; }, 10'000));
    QWidget *toast = Toast::panel();
    ASSERT_TRUE(toast->findChild<QLabel *>());
    EXPECT_EQ(toast->findChild<QLabel *>()->text(), QStringLiteral("Could not switch: That desktop no longer exists."));
    EXPECT_FALSE(toast->isActiveWindow());
    // Null means that no window of this application is active, the toast included.
    EXPECT_EQ(QApplication::activeWindow(), nullptr);
    EXPECT_EQ(QApplication::focusWidget() ? std::optional<quint32>(quint32(QApplication::focusWidget()->winId()))
                                          : std::nullopt,
              focusBefore);
    // It stays for its 2.2 seconds (less the 5 % by which Qt may end a timer
    // early), then goes. Counted from before the switch, a toast seen late on a
    // busy machine never seems to go early.
    EXPECT_TRUE(test::waitUntil([] { return Toast::panel() == nullptr; }, 20'000));
    // 2.2 s less 5 %: 2200 × 0.95 = 2090 ms.
    EXPECT_GE(sinceSwitch.elapsed(), 2090);
}
