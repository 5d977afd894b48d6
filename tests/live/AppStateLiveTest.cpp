/*
 * Drives the application's state object against the running window manager and checks that
 * switches asked for through it really happen there. The fixture builds the state, then hooks its
 * switch callback so that each announced desktop name lands in one list. The test switches by key
 * and jumps back, once per switching method, and compares the window manager's root property with
 * the announcements.
 */
#include "LiveSwitchSupport.h"
#include "LiveAppState.h"
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/AppState.h"
#include "core/catalog/DesktopCatalog.h"
#include "support/LiveDesktop.h"
#include "support/WaitUntil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::app;
using test::LiveDesktop;

namespace {

// The fixture asks for this many desktops and the test expects the catalog to list as many.
constexpr int desktopCount = 4;

class AppStateLiveTest : public test::LiveAppStateTest {
protected:
    AppStateLiveTest() : LiveAppStateTest(desktopCount, 0) {}

    void build()
    {
        buildState();
        // The callback appends to a member of this fixture, so it has to be set after buildState()
        // has made the state.
        state->onDesktopSwitched = [this](const Desktop &desktop) { announced << desktop.displayName(); };
    }

    QString keyOf(int index) const
    {
        // value() yields a default entry for an index out of range, so a missing desktop gives a
        // default key here and not a crash.
        return state->catalog().displays().value(0).desktops.value(index).key;
    }

    bool waitForAnnouncement(int count)
    {
        return test::waitUntil([&] { return announced.size() >= count; });
    }

    QStringList announced;
};

} // namespace

TEST_F(AppStateLiveTest, SwitchesByKeyAndJumpsBackOnTheWindowManager)
{
    build();
    ASSERT_EQ(state->catalog().displays().size(), 1);
    ASSERT_EQ(state->catalog().displays().front().desktops.size(), desktopCount);
    ASSERT_TRUE(state->catalog().rename(keyOf(2), QStringLiteral("Write")));

    for (bool instant : {true, false}) {
        SCOPED_TRACE(instant ? "instant switching" : "helper windows");
        settings.setInstantSwitching(instant);
        // Names from the earlier round would satisfy the counts below at once, so each round
        // starts with an empty list.
        announced.clear();
        test::run({"wmctrl", "-s", "0"});
        ASSERT_TRUE(desktop.waitForCardinal("_NET_CURRENT_DESKTOP", 0));
        state->catalog().refresh();

        const auto outcome = test::awaitLive([&](SwitchCompletion done) { state->switchTo(keyOf(2), done); });
        ASSERT_TRUE(outcome && *outcome) << (outcome ? outcome->error().description().toStdString() : "no answer");
        EXPECT_EQ(desktop.rootCardinal("_NET_CURRENT_DESKTOP"), 2u);
        ASSERT_TRUE(waitForAnnouncement(1));
        EXPECT_EQ(announced.first(), QStringLiteral("Write"));

        const auto back = test::awaitLive([&](SwitchCompletion done) { state->switchBack(done); });
        ASSERT_TRUE(back && *back) << (back ? back->error().description().toStdString() : "no answer");
        EXPECT_TRUE(desktop.waitForCardinal("_NET_CURRENT_DESKTOP", 0));
        ASSERT_TRUE(waitForAnnouncement(2));
        // The jump back lands on index 0, which was never renamed and so is announced by its
        // number, counted from one: "Desktop 1".
        EXPECT_EQ(announced, (QStringList{QStringLiteral("Write"), QStringLiteral("Desktop 1")}));
    }
}
