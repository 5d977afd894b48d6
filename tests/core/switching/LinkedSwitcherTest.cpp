/*
 * Checks switching a group of linked desktops, one on each display, as a single action. The real
 * catalog, provider and switcher run on a fake window server, while a scripted engine does the
 * landing, so a switch changes the server and later readings come from it. After the switch,
 * checks timed by the manual clock look at where each display stands; a test has to advance that
 * clock for them to run. Results are read from the log lines, the notices and the settle reports
 * that the fixture collects.
 */
#include "core/switching/LinkedSwitcher.h"

#include "SwitchTestSupport.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/catalog/NameStore.h"
#include "core/spaces/DisplayHelpers.h"
#include "core/spaces/LiveSpaceProvider.h"
#include "core/spaces/EwmhSupport.h"
#include "core/switching/SpaceSwitcher.h"
#include "platform/fake/FakeDisplaySource.h"
#include "platform/fake/FakeHelperWindowHost.h"
#include "platform/fake/RecordingGestureSink.h"
#include "support/LandingEngine.h"
#include "support/LogLines.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vorlune {
namespace {

using fake::FakeWindowServer;

const QString displayA = FakeWindowServer::displayA;
const QString displayB = FakeWindowServer::displayB;

// Two displays of three desktops, A-2 and B-2 named "Mail" and linked.
class LinkedSwitcherTest : public testing::Test {
protected:
    // Renaming comes first, as the link is made from the desktop found under its key after the
    // rename. The group is then read back through the key that linking returned.
    LinkedSwitcherTest()
    {
        EXPECT_TRUE(catalog.rename(key(2), QStringLiteral("Mail")));
        const auto linked = catalog.links().link(*catalog.desktopForKey(key(2)), key(102), displayB);
        EXPECT_TRUE(linked);
        mail = catalog.desktopsWithKey(linked.value_or(QString()));
        // Replaces the switcher's own choice of engines, so each landing or refusal is decided by
        // the test.
        switcher.engineOverride = QList<std::shared_ptr<SpaceSwitching>>{engine};
        linkedSwitcher.log = [this](const QString &line) { log << line; };
        linkedSwitcher.notify = [this](const QString &text) { notices << text; };
        linkedSwitcher.frontmostName = [this] { return frontmost; };
        linkedSwitcher.onSettled = [this](const Desktop &first, const QList<SwitchSettle::Entry> &entries) {
            settled.append({first.display.uuid, entries});
        };
    }

    static QString key(quint64 id) { return FakeWindowServer::spaceUuid(id); }

    SwitchOutcome run(QList<Desktop> group)
    {
        // If the completion delivered no outcome, the result counts as cancelled, so a test
        // expecting success fails instead of reading an empty value.
        return test::awaitSwitch([&](SwitchCompletion done) { linkedSwitcher.switchGroup(std::move(group), done); })
            .value_or(std::unexpected(SwitchFailure::cancelled()));
    }

    QStringList linesStartingWith(const QString &prefix) const { return test::linesStartingWith(log, prefix); }

    // Declared before the store that writes into it, so the directory is removed only after the
    // store is gone.
    QTemporaryDir dir;
    std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>();
    std::unique_ptr<FakeWindowServer> server = FakeWindowServer::withTwoDisplays(3, 3);
    EwmhSupport api{*server};
    fake::FakeDisplaySource displays = [] {
        fake::FakeDisplaySource source;
        source.monitors = {{1, displayA, QStringLiteral("Left"), QRect(0, 0, 1000, 800)},
                           {2, displayB, QStringLiteral("Right"), QRect(1000, 0, 1000, 800)}};
        // This point lies on the left display, so displayA leads unless a test moves the pointer.
        source.pointer = QPoint(10, 10);
        return source;
    }();
    DisplayHelpers helpers{displays};
    // Built from the two objects above, just as the catalog and the switchers below build on this
    // provider; the declaration order has to follow these dependencies.
    std::shared_ptr<LiveSpaceProvider> provider = std::make_shared<LiveSpaceProvider>(api, helpers);
    // Its own clock: its debounced writes are no concern of the switches.
    NameStore store{dir.filePath(QStringLiteral("desktops.json")),
                    NameStore::Options{std::chrono::seconds(60), std::make_shared<fake::ManualClock>()}};
    DesktopCatalog catalog{*provider, store, DisplayLinkMode::linked, clock};
    SpaceSwitcher switcher{provider, true, SwipeConfig{}, std::make_shared<fake::RecordingGestureSink>(),
                           std::make_shared<fake::FakeHelperWindowHost>(), test::manualRuntime(clock)};
    std::shared_ptr<test::LandingEngine> engine = std::make_shared<test::LandingEngine>(*server);
    LinkedSwitcher linkedSwitcher{switcher, catalog, *provider, clock};
    QList<Desktop> mail;
    QStringList log;
    QStringList notices;
    std::optional<QString> frontmost = QStringLiteral("Editor");
    QList<std::pair<QString, QList<SwitchSettle::Entry>>> settled;
};

TEST_F(LinkedSwitcherTest, ThePointersDisplayGoesFirstAndEveryStepIsLogged)
{
    // x = 1500 lies within the right display, which spans 1000 to 2000, so B must be switched
    // before A. The total in the summary line is not the sum of the steps: it reads 0 ms although
    // each step reports 100 ms.
    displays.pointer = QPoint(1500, 10);
    const auto outcome = run(mail);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(engine->calls, (QStringList{displayB, displayA}));
    EXPECT_EQ(log, (QStringList{QStringLiteral("Vorlune linked switch: Right: Desktop 1 -> Mail via helperWindow, 1 attempt(s), 100 ms"),
                                QStringLiteral("Vorlune linked switch: Left: Desktop 1 -> Mail via helperWindow, 1 attempt(s), 100 ms"),
                                QStringLiteral("Vorlune linked switch: 2 displays, 0 already there, 0 failed, 0 ms")}));
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(LinkedSwitcherTest, TheFirstSettleCheckReportsWhereEachDisplayStandsAndTheLaterOneOnlyLogs)
{
    ASSERT_TRUE(run(mail));
    // Moves the right display away behind the switcher's back, after a successful switch, so that
    // the check finds it on the wrong desktop.
    server->setCurrentSpace(displayB, 103);
    clock->advance(1.0);
    ASSERT_EQ(settled.size(), 1);
    // The report is filed under the display that was switched first, and its entries keep the
    // switching order: left, then right.
    EXPECT_EQ(settled[0].first, displayA);
    ASSERT_EQ(settled[0].second.size(), 2);
    EXPECT_TRUE(settled[0].second[0].isSettled());
    EXPECT_FALSE(settled[0].second[1].isSettled());
    EXPECT_EQ(linesStartingWith(QStringLiteral("Vorlune linked switch settle")),
              QStringList{QStringLiteral("Vorlune linked switch settle +1s: Left on Mail; Right LEFT for Desktop 3; frontmost Editor")});
    frontmost.reset();
    // Brings the clock to 1 + 2 = 3 seconds after the switch, when the second check is due. It
    // logs, but must not call onSettled again.
    clock->advance(2.0);
    EXPECT_EQ(settled.size(), 1);
    EXPECT_EQ(linesStartingWith(QStringLiteral("Vorlune linked switch settle +3s")),
              QStringList{QStringLiteral("Vorlune linked switch settle +3s: Left on Mail; Right LEFT for Desktop 3; frontmost none")});
}

TEST_F(LinkedSwitcherTest, ADisplayThatDoesNotFollowIsToldOnceAndTheSwitchStillSucceeds)
{
    // Only the right display refuses. The left one still lands, which is enough for the whole
    // switch to succeed; the refusal shows up in the log, the failure count and a single notice.
    engine->refuse.insert({displayB, SwitchError::notLanded(3)});
    ASSERT_TRUE(run(mail));
    EXPECT_EQ(linesStartingWith(QStringLiteral("Vorlune linked switch: Right")),
              QStringList{QStringLiteral("Vorlune linked switch: Right did not follow: notLanded(afterAttempts: 3)")});
    EXPECT_EQ(linesStartingWith(QStringLiteral("Vorlune linked switch: 2 displays")),
              QStringList{QStringLiteral("Vorlune linked switch: 2 displays, 0 already there, 1 failed, 0 ms")});
    EXPECT_EQ(notices, QStringList{QStringLiteral("Right did not follow: Could not switch after 3 attempts.")});
}

TEST_F(LinkedSwitcherTest, AGroupShownAlreadyFailsSilentlyWithoutChecks)
{
    server->setCurrentSpace(displayA, 2);
    server->setCurrentSpace(displayB, 102);
    // The catalog has to take in the server's new state before the group is switched.
    catalog.refresh();
    const qint64 serial = linkedSwitcher.serial();
    const auto outcome = run(mail);
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().is(SwitchError::Kind::alreadyThere));
    // Even a request that changes nothing takes a new serial.
    EXPECT_EQ(linkedSwitcher.serial(), serial + 1);
    EXPECT_EQ(linesStartingWith(QStringLiteral("Vorlune linked switch: Left: already on Mail")).size(), 1);
    EXPECT_TRUE(linesStartingWith(QStringLiteral("Vorlune linked switch: 2 displays")).isEmpty());
    EXPECT_TRUE(notices.isEmpty());
    // No settle check may be left waiting on the clock, since nothing was switched.
    EXPECT_EQ(clock->pendingCalls(), 0);
}

TEST_F(LinkedSwitcherTest, ANewerSwitchSilencesTheChecksOfTheOlderOne)
{
    ASSERT_TRUE(run(mail));
    // Both displays go back to their first desktops; otherwise the second run would end as already
    // there and schedule no checks of its own.
    server->setCurrentSpace(displayA, 1);
    server->setCurrentSpace(displayB, 101);
    catalog.refresh();
    ASSERT_TRUE(run(mail));
    // One step passes the 1 and 3 second marks of both switches. Unsilenced, they would log 2 × 2
    // = 4 settle lines and report twice; only the newer switch's two lines and one report may
    // appear.
    clock->advance(3.0);
    EXPECT_EQ(settled.size(), 1);
    EXPECT_EQ(linesStartingWith(QStringLiteral("Vorlune linked switch settle")).size(), 2);
}

// An empty group is refused before anything is logged.
TEST_F(LinkedSwitcherTest, AnEmptyGroupHasNoTarget)
{
    const auto outcome = run({});
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().is(SwitchError::Kind::targetNotInSnapshot));
    EXPECT_TRUE(log.isEmpty());
}

} // namespace
} // namespace vorlune
