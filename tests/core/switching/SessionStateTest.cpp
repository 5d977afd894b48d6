/*
 * Checks how the session probe, the window list and the overviewShowing callback combine into a
 * reason that blocks switching. The fakes are changed after SessionState is built and the next
 * question must reflect the new state, so the order of the assignments matters.
 */
#include "core/switching/SessionState.h"
#include "platform/fake/FakeSessionProbe.h"
#include "platform/fake/FakeWindowServer.h"

#include <gtest/gtest.h>

using namespace vorlune;

namespace {

// `strict` is the answer expected from isOverviewShowing, `loose` the one from hasOverviewWindows.
// In the table, strict takes one window on layer 18 and two on layer 20 under the exact owner
// name; loose is also met by 18 with a single 20, or by two 20s alone.
struct OverviewCase {
    const char *name;
    QList<std::pair<QString, qint64>> windows; // owner, layer
    bool strict;
    bool loose;
};

} // namespace

TEST(SessionStateTest, OverviewWindowTests)
{
    const OverviewCase cases[] = {
        {"one backdrop one overview", {{"Vorlune", 18}, {"Vorlune", 20}}, false, true},
        {"one backdrop two overview", {{"Vorlune", 18}, {"Vorlune", 20}, {"Vorlune", 20}}, true, true},
        {"two overview no backdrop", {{"Vorlune", 20}, {"Vorlune", 20}}, false, true},
        {"wrong owners", {{"vorlune", 18}, {"Other", 20}, {"vorlune", 20}}, false, false},
        {"other layers", {{"Vorlune", 0}, {"Vorlune", 19}}, false, false},
    };
    for (const OverviewCase &c : cases) {
        SCOPED_TRACE(c.name);
        fake::FakeWindowServer server;
        for (const auto &[owner, layer] : c.windows)
            server.addWindow(fake::FakeWindow::on({}, 1, owner, QRectF(0, 0, 400, 300), layer));
        fake::FakeSessionProbe probe;
        SessionState state(probe, &server);
        EXPECT_EQ(state.isOverviewShowing(), c.strict);
        EXPECT_EQ(state.hasOverviewWindows(), c.loose);
    }
}

TEST(SessionStateTest, BlockingReasonsInOrder)
{
    fake::FakeWindowServer server;
    server.addWindow(fake::FakeWindow::on({}, 1, "Vorlune", QRectF(0, 0, 400, 300), 18));
    server.addWindow(fake::FakeWindow::on({}, 1, "Vorlune", QRectF(0, 0, 400, 300), 20));
    server.addWindow(fake::FakeWindow::on({}, 1, "Vorlune", QRectF(0, 0, 400, 300), 20));
    fake::FakeSessionProbe probe;
    SessionState state(probe, &server);

    // Locked and off the console at once, with overview windows present: the lock is reported
    // first.
    probe.session = SessionInfo{true, false};
    EXPECT_EQ(state.blockingReason(), SwitchError(SwitchError::Kind::screenLocked));
    probe.session = SessionInfo{false, false};
    EXPECT_EQ(state.blockingReason(), SwitchError(SwitchError::Kind::sessionNotOnConsole));
    // Unknown values count as on console and unlocked, which leaves the overview windows as the
    // reason.
    probe.session = SessionInfo{std::nullopt, std::nullopt};
    EXPECT_TRUE(state.isOnConsole());
    EXPECT_FALSE(state.isScreenLocked());
    EXPECT_EQ(state.blockingReason(), SwitchError(SwitchError::Kind::overviewActive));
    server.windows.clear();
    EXPECT_EQ(state.blockingReason(), std::nullopt);
    probe.session.reset();
    EXPECT_EQ(state.blockingReason(), std::nullopt);
}

TEST(SessionStateTest, OwnOverviewCountsAsShowing)
{
    fake::FakeSessionProbe probe;
    // No window server is passed, so the positive answers below come from the callback, which is
    // asked again after `open` changes.
    SessionState state(probe);
    bool open = false;
    state.overviewShowing = [&] { return open; };
    EXPECT_FALSE(state.isOverviewShowing());
    open = true;
    EXPECT_TRUE(state.isOverviewShowing());
    EXPECT_TRUE(state.hasOverviewWindows());
    EXPECT_EQ(state.blockingReason(), SwitchError(SwitchError::Kind::overviewActive));
}
