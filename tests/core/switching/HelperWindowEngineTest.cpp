/*
 * Checks how the helper-window engine reaches a desktop by activating a window pinned to it, with
 * the window host, desktop provider and clock all scripted. A request passes through switchTo into
 * the engine, which makes or reuses a window, pins it and activates it through the host. The
 * fixture's callback then changes the provider's current desktop, which is where the engine sees
 * the landing. Tests judge the result by the outcome and by the calls the host logged. Google Test
 * builds a new fixture for each test, so logs and counters start fresh.
 */
#include "core/switching/HelperWindowEngine.h"
#include "platform/fake/FakeHelperWindowHost.h"
#include "platform/fake/ScriptedSpaceProvider.h"
#include "SwitchTestSupport.h"

#include <gtest/gtest.h>

namespace vorlune {
namespace {

using fake::makeSnapshot;

class HelperWindowEngineTest : public testing::Test {
protected:
    HelperWindowEngineTest()
    {
        // Activating a helper window brings its desktop forward, as the window manager does.
        host->onActivateWindow = [this](qint64 window) {
            // A window that sits on no desktop changes nothing here, so a failed pin cannot pass
            // for a landing. The desktop is shown on landOn, not on the display that was given to
            // switchTo.
            for (const auto &[id, spaces] : host->spacesOf) {
                if (qint64(id) == window && !spaces.isEmpty())
                    provider->show(landOn, SpaceId{spaces.front()});
            }
        };
    }

    std::optional<SwitchOutcome> switchTo(quint64 id, const QString &display = "D1")
    {
        const SpaceSnapshot snapshot = provider->current();
        const auto found = snapshot.spaceWithId(SpaceId{id});
        // An id absent from the snapshot becomes a bare user space, so the request still reaches
        // the engine and it is the engine's own refusal that gets tested, as with 999.
        const Space space = found ? found->space : Space{SpaceId{id}, {}, SpaceKind::user, 0, {}, {}};
        return test::awaitSwitch([&](SwitchCompletion done) {
            engine->switchTo(space, DisplayId{display}, snapshot, std::move(done));
        });
    }

    QString landOn = "D1";
    std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>();
    std::shared_ptr<fake::ScriptedSpaceProvider> provider =
        std::make_shared<fake::ScriptedSpaceProvider>(makeSnapshot({"D1", "D2"}, 4));
    std::shared_ptr<fake::FakeHelperWindowHost> host = std::make_shared<fake::FakeHelperWindowHost>();
    // Declared last because members are initialised in declaration order and the engine is built
    // from the provider, host and clock above.
    std::unique_ptr<HelperWindowEngine> engine =
        std::make_unique<HelperWindowEngine>(provider, host, test::manualRuntime(clock));
};

// Two displays of four desktops need 2 × 4 = 8 windows. The second warming has to find them all
// again and make none.
TEST_F(HelperWindowEngineTest, WarmingMakesOnePinnedWindowPerSpaceOnce)
{
    engine->warmWindows(provider->current());
    EXPECT_EQ(engine->helperWindowCount(), 8);
    EXPECT_EQ(host->spacesOf.at(quint32(*engine->windowForSpace(SpaceId{203}))), QList<quint64>({203}));
    const auto made = host->log.filter("make").size();
    engine->warmWindows(provider->current());
    EXPECT_EQ(host->log.filter("make").size(), made);
    EXPECT_EQ(engine->helperWindowCount(), 8);
}

TEST_F(HelperWindowEngineTest, PlacementsAreReadAgainOnlyWhenTheDesktopsChange)
{
    engine->warmWindows(provider->current());
    engine->pruneWindows(provider->current());
    const int reads = host->placementReads;
    // Only the current desktop changes here, not the set of desktops, so neither of the next two
    // calls may read placements again.
    provider->show("D1", SpaceId{103});
    engine->pruneWindows(provider->current());
    engine->warmWindows(provider->current());
    EXPECT_EQ(host->placementReads, reads);

    provider->setSnapshot(makeSnapshot({"D1", "D2"}, 3));
    engine->pruneWindows(provider->current());
    // Two displays of three desktops leave 6 windows, and each is read once.
    EXPECT_EQ(host->placementReads, reads + 6);
}

TEST_F(HelperWindowEngineTest, PruningClosesOnlyWindowsOfVanishedSpaces)
{
    engine->warmWindows(provider->current());
    // Fetched before pruning, because the window's entry goes away together with its space.
    const qint64 gone = *engine->windowForSpace(SpaceId{104});
    provider->setSnapshot(makeSnapshot({"D1", "D2"}, 3));
    engine->pruneWindows(provider->current());
    EXPECT_EQ(engine->helperWindowCount(), 6);
    EXPECT_TRUE(host->log.contains(QStringLiteral("close %1").arg(gone)));
    // Compared with the engine's own count, this shows that the two dropped windows, for 104 and
    // 204, were really closed and not just forgotten: 8 - 2 = 6.
    EXPECT_EQ(host->windowsOpen, 6);
}

// Pinning applies only the difference between where a window is and where it should be. Window 7
// already has 102, so it just loses 101; window 8 lacks 103, so it loses 101 and then gains 103.
// Repinning a window that already sits on its one desktop makes no call.
TEST_F(HelperWindowEngineTest, PinningMovesAWindowOffOtherSpacesOnly)
{
    host->spacesOf[7] = {101, 102};
    engine->pin(7, SpaceId{102});
    EXPECT_EQ(host->log, QStringList({"remove 7 101"}));
    EXPECT_EQ(host->spacesOf[7], QList<quint64>({102}));

    host->log.clear();
    host->spacesOf[8] = {101};
    engine->pin(8, SpaceId{103});
    EXPECT_EQ(host->log, QStringList({"remove 8 101", "add 8 103"}));

    host->log.clear();
    engine->repinIfNeeded(7, SpaceId{102});
    EXPECT_TRUE(host->log.isEmpty());
}

// A usable id is non-zero and fits in 32 bits: 0 and 2^32 are rejected, while 0xFFFFFFFF, the
// largest 32-bit value, is accepted. When the host hands out id 0, the switch has to end before
// anything is pinned.
TEST_F(HelperWindowEngineTest, WindowsWithoutUsableIdAreNeverPinned)
{
    EXPECT_EQ(HelperWindowEngine::windowId(0), std::nullopt);
    EXPECT_EQ(HelperWindowEngine::windowId(qint64(1) << 32), std::nullopt);
    EXPECT_EQ(HelperWindowEngine::windowId(0xFFFFFFFF), 0xFFFFFFFFu);
    host->nextWindow = 0;
    EXPECT_EQ(switchTo(103)->error(), SwitchError::Kind::engineUnavailable);
    EXPECT_TRUE(host->log.filter("add").isEmpty());
}

TEST_F(HelperWindowEngineTest, SwitchActivatesThePinnedWindowAndHandsFocusBack)
{
    host->apps.insert(77, {true});
    host->windowList = QList<OnScreenWindow>{{0, 77, QRectF(10, 10, 100, 100)}};
    const double start = clock->now();
    const auto outcome = switchTo(103);
    ASSERT_TRUE(*outcome) << outcome->error().description().toStdString();
    EXPECT_EQ((*outcome)->engine, EngineKind::helperWindow);
    EXPECT_EQ((*outcome)->attempts, 1);
    // The elapsed time must come from the injected clock, which moves only by the engine's own
    // waits, so it can be compared almost exactly.
    EXPECT_NEAR((*outcome)->elapsed, clock->now() - start, 1e-9);
    EXPECT_EQ(clock->sleeps().front(), 0.25);
    const qint64 window = *engine->windowForSpace(SpaceId{103});
    EXPECT_EQ(host->log.filter("activate"),
              QStringList({QStringLiteral("activateWindow %1").arg(window), "activateApp 77"}));
}

TEST_F(HelperWindowEngineTest, WindowSeenInPlaceIsActivatedWithoutReadingItsPlacement)
{
    engine->warmWindows(provider->current());
    // This landing is what lets the later switch to 103 skip the placement read.
    ASSERT_TRUE(*switchTo(103));
    provider->show("D1", SpaceId{101});
    const int reads = host->placementReads;
    ASSERT_TRUE(*switchTo(103));
    EXPECT_EQ(host->placementReads, reads);

    // A switch that does not land reads the placement again next time.
    host->onActivateWindow = nullptr;
    provider->show("D1", SpaceId{101});
    EXPECT_EQ(switchTo(103)->error(), SwitchError::notLanded(1));
    // The failed switch itself still relied on the earlier landing, so it read nothing. Its
    // failure drops that knowledge, and the next switch has to read again.
    EXPECT_EQ(host->placementReads, reads);
    host->placesWindows = false;
    EXPECT_EQ(switchTo(103)->error(), SwitchError::Kind::engineUnavailable);
    EXPECT_GT(host->placementReads, reads);
}

// The checks on the target come before any window work, which is why the log stays empty for 101,
// the desktop already shown. A known desktop on an unknown display is refused in the same way as
// an unknown desktop.
TEST_F(HelperWindowEngineTest, AlreadyThereBeforeAnyWindowIsMade)
{
    EXPECT_EQ(switchTo(101)->error(), SwitchError::Kind::alreadyThere);
    EXPECT_TRUE(host->log.isEmpty());
    EXPECT_EQ(switchTo(999)->error(), SwitchError::Kind::targetNotInSnapshot);
    EXPECT_EQ(switchTo(103, "D9")->error(), SwitchError::Kind::targetNotInSnapshot);
}

TEST_F(HelperWindowEngineTest, NotLandedAfterTwentyFivePollsStillHandsFocusBack)
{
    host->onActivateWindow = nullptr;
    const auto outcome = switchTo(103);
    EXPECT_EQ(outcome->error(), SwitchError::notLanded(1));
    // The count is exact, so one more or one fewer snapshot read while waiting for the landing
    // fails the test.
    EXPECT_EQ(provider->snapshotReads(), 25);
    EXPECT_TRUE(host->log.contains("activateFileManager"));
}

TEST_F(HelperWindowEngineTest, FullscreenSpaceIsReachedThroughItsOwner)
{
    SpaceSnapshot snapshot = makeSnapshot({"D1"}, 3);
    // Index 2 is space 103, the one requested below.
    snapshot.displays[0].spaces[2].kind = SpaceKind::fullscreen;
    snapshot.displays[0].spaces[2].fullscreenOwner = RunningApp{55, QStringLiteral("org.example.Editor"), "Editor"};
    provider->setSnapshot(snapshot);
    host->placesWindows = false; // a full-screen desktop cannot hold the helper window
    host->onActivateApplication = [this](qint32) { provider->show("D1", SpaceId{103}); };

    EXPECT_EQ(switchTo(103)->error(), SwitchError::Kind::engineUnavailable) << "the owner is not running";

    host->apps.insert(55, {true});
    // Drops what the first, refused attempt logged, so the last check sees only the calls of the
    // second.
    host->log.clear();
    const auto outcome = switchTo(103);
    ASSERT_TRUE(*outcome);
    EXPECT_EQ((*outcome)->engine, EngineKind::fullscreenActivation);
    EXPECT_EQ(host->log.filter("activate"), QStringList({"activateApp 55"})) << "no focus hand-back";
}

TEST_F(HelperWindowEngineTest, FocusGoesToTheFrontmostRegularWindowOnTheDisplay)
{
    host->frames.insert("D1", QRectF(0, 0, 1000, 800)); // bottom-left origin
    host->frames.insert("D2", QRectF(1000, 0, 1000, 800));
    host->primaryHeight = 800;
    host->apps.insert(10, {false});
    host->apps.insert(11, {true});
    host->apps.insert(12, {true});
    // Listed front to back; every entry but the last is to be passed over for D2, each for a
    // different reason. The last one has its centre at x = 1125, inside D2's range of 1000 to
    // 2000.
    host->windowList = QList<OnScreenWindow>{
        {25, 12, QRectF(1100, 0, 50, 50)},  // not an ordinary window
        {0, host->pid, QRectF(1100, 0, 50, 50)}, // our own
        {0, 12, std::nullopt},               // no bounds
        {0, 10, QRectF(1100, 10, 50, 50)},   // an accessory application
        {0, 11, QRectF(10, 10, 50, 50)},     // on the other display
        {0, 12, QRectF(1100, 100, 50, 50)},
    };
    engine->handFocusBack("D2");
    EXPECT_EQ(host->log, QStringList({"activateApp 12"}));

    host->log.clear();
    engine->handFocusBack("unknown"); // no screen: no position test
    // Application 11 is the first regular one in the list, and without a display frame its
    // position no longer rules it out.
    EXPECT_EQ(host->log, QStringList({"activateApp 11"}));

    host->log.clear();
    // With no window list there is no candidate, so focus falls back to the file manager.
    host->windowList = std::nullopt;
    engine->handFocusBack("D2");
    EXPECT_EQ(host->log, QStringList({"activateFileManager"}));
}

TEST_F(HelperWindowEngineTest, CentreTestUsesTopLeftCoordinates)
{
    // A 1000×800 display stacked above a primary screen 600 high.
    const QRectF upper(0, 600, 1000, 800);
    // Window rectangles count y downwards from the top of the primary screen, display frames
    // upwards from its bottom. The centre at y = -750 becomes 600 + 750 = 1350, inside 600 to
    // 1400; the next one, at y = 60, becomes 540, which is below the upper display.
    EXPECT_TRUE(HelperWindowEngine::windowCentreIsOnDisplayFrame(QRectF(0, -800, 100, 100), upper, 600));
    EXPECT_FALSE(HelperWindowEngine::windowCentreIsOnDisplayFrame(QRectF(0, 10, 100, 100), upper, 600));
}

TEST_F(HelperWindowEngineTest, WithoutWindowPlacementEverySwitchIsUnavailable)
{
    host->placesWindows = false;
    EXPECT_EQ(switchTo(102)->error(), SwitchError::Kind::engineUnavailable);
    EXPECT_EQ(engine->helperWindowCount(), 1) << "the window stays for later";
}

TEST_F(HelperWindowEngineTest, CloseAllEmptiesTheMap)
{
    engine->warmWindows(provider->current());
    engine->closeAllWindows();
    EXPECT_EQ(engine->helperWindowCount(), 0);
    // The host's count shows that the windows were closed as well as dropped from the map.
    EXPECT_EQ(host->windowsOpen, 0);
}

} // namespace
} // namespace vorlune
