/*
 * Checks removing desktops by working the desktop overview, with a scripted driver and a provider
 * that holds the desktop list. A run checks its preconditions, opens the overview, finds and
 * presses each thumbnail in turn, reads the desktops again to confirm, then closes the overview
 * and puts the pointer back. What fails before the overview is open comes back as an error; what
 * fails after that comes back as an outcome that lists what was removed and why the run stopped.
 */
#include "core/switching/DesktopRemover.h"

#include "ScriptedOverview.h"

#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::test;

namespace {

using RemoveResult = std::expected<RemoveOutcome, DesktopOperationFailure>;

class DesktopRemoverTest : public ScriptedOverviewTest<DesktopRemover> {
public:
    DesktopRemoverTest()
        : ScriptedOverviewTest({userSpace(11), userSpace(12), userSpace(13), userSpace(14), userSpace(15)})
    {
    }

    // Runs the whole removal and returns its result as a plain value. The list goes in as given,
    // so repeats, unknown ids and order are for the remover to deal with.
    RemoveResult remove(const QList<SpaceId> &list, const QString &display = QStringLiteral("Main"))
    {
        return runAtOnce(service->removeDesktops(list, DisplayId{display}, provider));
    }

    bool opened() const { return driver->log.contains("open"); }
};

} // namespace

TEST_F(DesktopRemoverTest, RemovesOneDesktopAndPutsEverythingBack)
{
    const RemoveResult result = remove(ids({13}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (RemoveOutcome{ids({13}), std::nullopt}));
    EXPECT_TRUE(result->isComplete());
    EXPECT_EQ(provider.order(), ids({11, 12, 14, 15}));
    // The index counts from 0 and the title from 1, so 13, third in the list, is index 2 and
    // "Desktop 3".
    EXPECT_TRUE(driver->log.contains("remove 2 Desktop 3"));
    EXPECT_EQ(progress,
              (QStringList{"Opening the desktop overview", "Removing the desktop in the desktop overview"}));
    EXPECT_FALSE(driver->open);
    EXPECT_EQ(driver->log.last(), "warp 500,500");
    EXPECT_EQ(driver->pointer, QPointF(500, 500));
}

TEST_F(DesktopRemoverTest, ChecksRefuseBeforeAnythingChanges)
{
    struct Case {
        const char *name;
        std::function<void(DesktopRemoverTest &)> arrange;
        QString description;
    };
    // Each arrange spoils one precondition and leaves the rest as they should be, so the text
    // returned shows which check refused.
    const QList<Case> cases{
        {"untrusted", [](DesktopRemoverTest &t) { t.driver->trusted = false; },
         SpaceReorderError(SpaceReorderError::Kind::accessibilityNotTrusted).description()},
        {"rearranging", [](DesktopRemoverTest &t) { t.driver->mruSpaces = true; },
         SpaceReorderError(SpaceReorderError::Kind::mruSpacesOn).description()},
        {"locked", [](DesktopRemoverTest &t) { t.driver->blocked = SwitchError::Kind::screenLocked; },
         SwitchError(SwitchError::Kind::screenLocked).description()},
        {"open", [](DesktopRemoverTest &t) { t.driver->open = true; }, "Close the desktop overview first."},
        {"no display", [](DesktopRemoverTest &t) { t.driver->frame.reset(); }, "That display is not connected."},
        {"unreadable", [](DesktopRemoverTest &t) { t.provider.failReading = [](int) { return true; }; },
         SpaceKitError::enumerationFailed().description()},
        {"not in snapshot",
         [](DesktopRemoverTest &t) { t.provider.current.displays.first().display = DisplayId{"Other"}; },
         "The window manager did not report any desktops on that display."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The provider lives on through all the cases, so what an earlier one changed there is put
        // back by hand before the next.
        provider.failReading = nullptr;
        provider.current.displays.first().display = DisplayId{"Main"};
        restart();
        c.arrange(*this);
        const RemoveResult result = remove(ids({12}));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().description(), c.description);
        EXPECT_TRUE(driver->log.isEmpty());
        EXPECT_EQ(provider.order(), ids({11, 12, 13, 14, 15}));
    }
}

TEST_F(DesktopRemoverTest, RefusesListsItCannotDo)
{
    provider.setSpaces({userSpace(11), fullscreenSpace(12), userSpace(13)});
    using Kind = DesktopRemoveError::Kind;
    // 11 and 13 are the only user desktops, and the fullscreen 12 does not count as one that
    // remains. In the last list 12 could not be removed either, but the unknown 99 decides the
    // error.
    const std::pair<QList<SpaceId>, Kind> cases[] = {
        {ids({11, 13}), Kind::lastOnDisplay},
        {ids({12}), Kind::notAUserDesktop},
        {ids({99}), Kind::notOnDisplay},
        {ids({11, 99, 12}), Kind::notOnDisplay},
    };
    for (const auto &[list, kind] : cases) {
        const RemoveResult result = remove(list);
        ASSERT_FALSE(result.has_value());
        ASSERT_NE(result.error().removeError(), nullptr);
        EXPECT_EQ(result.error().removeError()->kind(), kind);
    }
    EXPECT_FALSE(opened());
}

TEST_F(DesktopRemoverTest, EmptyListOpensNothingUnlessDisplayHasNoDesktopLeft)
{
    const RemoveResult result = remove({});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, RemoveOutcome{});
    EXPECT_FALSE(opened());

    // With only a fullscreen space on the display, even a request that removes nothing is refused.
    provider.setSpaces({fullscreenSpace(12)});
    const RemoveResult none = remove({});
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(*none.error().removeError(), DesktopRemoveError::Kind::lastOnDisplay);
}

TEST_F(DesktopRemoverTest, RepeatedIdIsRemovedOnceAndListedOnce)
{
    // The repeat is dropped before counting starts, so the progress text is the one for a single
    // desktop, without "1 of 2".
    const RemoveResult result = remove(ids({12, 12}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->removedIds, ids({12}));
    EXPECT_EQ(driver->removeRequests, 1);
    EXPECT_EQ(progress.last(), "Removing the desktop in the desktop overview");
}

TEST_F(DesktopRemoverTest, CountsProgressAndStopsAtRefusedSecondRemoval)
{
    // Request 1 removes 12 and request 2, for 14, is refused. The run ends there: 15 is never
    // tried, and 12 stays in the outcome, since a stopped run does not take back what it did.
    driver->refuseRemove = [](int request) { return request == 2; };
    const RemoveResult result = remove(ids({12, 14, 15}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->removedIds, ids({12}));
    EXPECT_EQ(result->stoppedBecause, "The desktop overview did not accept the request to remove that desktop.");
    EXPECT_EQ(progress, (QStringList{"Opening the desktop overview", "Removing desktops in the desktop overview (1 of 3)",
                                     "Removing desktops in the desktop overview (2 of 3)"}));
    EXPECT_FALSE(driver->open);
    EXPECT_EQ(driver->pointer, QPointF(500, 500));
}

TEST_F(DesktopRemoverTest, ThreeRemovalsReportEachCountedStep)
{
    // Starting from 11 to 15, removing 15 uses index 4. Then 11 is at index 0, and once it is gone
    // 13 has moved from index 2 to 1 and is titled "Desktop 2".
    const RemoveResult result = remove(ids({15, 11, 13}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (RemoveOutcome{ids({15, 11, 13}), std::nullopt}));
    EXPECT_EQ(progress.mid(1), (QStringList{"Removing desktops in the desktop overview (1 of 3)",
                                            "Removing desktops in the desktop overview (2 of 3)",
                                            "Removing desktops in the desktop overview (3 of 3)"}));
    // Each removal names the thumbnail where the desktop stands at that moment.
    EXPECT_TRUE(driver->log.contains("remove 4 Desktop 5"));
    EXPECT_TRUE(driver->log.contains("remove 0 Desktop 1"));
    EXPECT_TRUE(driver->log.contains("remove 1 Desktop 2"));
    EXPECT_EQ(provider.order(), ids({12, 14}));
}

TEST_F(DesktopRemoverTest, BarWithWrongCountOrNumbersPressesNothing)
{
    struct Case {
        const char *name;
        std::function<std::optional<QList<SpacesBarButton>>(int)> bar;
        QString reason;
    };
    // The bar must agree with the desktops in count and numbers before anything is pressed, since
    // a wrong press would remove another desktop. The first bar has five thumbnails at reading 1
    // and four from then on; the second has no numbers; the third puts 7 where 3 belongs.
    const QList<Case> cases{
        {"one thumbnail short",
         [this](int reading) { return std::optional(driver->standardBar().mid(0, reading == 1 ? 5 : 4)); },
         "The desktop overview closed or stopped showing the desktop thumbnails."},
        {"no numbers",
         [this](int) {
             QList<SpacesBarButton> bar = driver->standardBar();
             for (SpacesBarButton &button : bar)
                 button.title = "Bureau";
             return std::optional(bar);
         },
         "The desktop overview's thumbnails did not line up with the desktops. Nothing was changed."},
        {"numbers out of line",
         [this](int) {
             QList<SpacesBarButton> bar = driver->standardBar();
             bar[2].title = "Desktop 7";
             return std::optional(bar);
         },
         "The desktop overview's thumbnails did not line up with the desktops. Nothing was changed."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        driver->log.clear();
        driver->bar = c.bar;
        const RemoveResult result = remove(ids({13}));
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(result->removedIds.isEmpty());
        EXPECT_EQ(result->stoppedBecause, c.reason);
        EXPECT_EQ(driver->removeRequests, 0);
        EXPECT_EQ(provider.order(), ids({11, 12, 13, 14, 15}));
    }
}

TEST_F(DesktopRemoverTest, NumbersCountOnFromDisplaysFirstThumbnail)
{
    provider.setSpaces({userSpace(11), fullscreenSpace(12), userSpace(13), userSpace(14)});
    // The numbers run on from 4: 11 is "Desktop 4", 13 is 5 and 14 is 6. The fullscreen 12 takes
    // up a place in the bar but no number, so 14 is pressed at index 3 under "Desktop 6".
    driver->firstNumber = 4;
    const RemoveResult result = remove(ids({14}));
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->isComplete());
    EXPECT_TRUE(driver->log.contains("remove 3 Desktop 6"));
}

TEST_F(DesktopRemoverTest, RemovalSeenOnlyByFinalReadingStillCounts)
{
    // Readings: 1 checks, 2 finds the thumbnail, 3 confirms, 4 counts at the end.
    provider.failReading = [](int call) { return call == 3; };
    // Losing the confirming reading does not by itself mean failure: the last reading finds 12
    // gone, so it is listed as removed and no reason for stopping is given.
    const RemoveResult result = remove(ids({12}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (RemoveOutcome{ids({12}), std::nullopt}));
}

TEST_F(DesktopRemoverTest, RemovalThatDoesNotHappenIsReported)
{
    // The press is accepted but the desktop stays. Success is judged by reading the desktops
    // again, so 12 must not be listed as removed.
    driver->removeLeavesDesktop = true;
    const RemoveResult result = remove(ids({12}));
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->removedIds.isEmpty());
    EXPECT_EQ(result->stoppedBecause, "The desktop overview did not remove the desktop.");
}

TEST_F(DesktopRemoverTest, FailedOpenPutsPointerBackAndReportsIt)
{
    // Makes the overview never open, however long the run waits. The pointer has to go back even
    // on this path.
    driver->opensAfterPauses = -1;
    const RemoveResult result = remove(ids({12}));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(*result.error().reorderError(), SpaceReorderError::Kind::overviewDidNotOpen);
    EXPECT_EQ(driver->log.last(), "warp 500,500");
}

// Each desktop is looked at again right before its turn: one kept then is left in
// place and reported apart, and the run goes on with the next.
TEST_F(DesktopRemoverTest, ADesktopKeptWhenItsTurnComesIsLeftAndReported)
{
    QList<SpaceId> asked;
    service->keepsDesktop = [&](SpaceId id) {
        asked.append(id);
        // By then the first removal has happened: each is asked at its own turn.
        EXPECT_EQ(provider.order().contains(ids({12}).first()), id == ids({12}).first());
        return id == ids({13}).first();
    };
    const RemoveResult result = remove(ids({12, 13, 15}));
    ASSERT_TRUE(result.has_value());
    // The third field lists the desktops kept. Keeping 13 is not a reason to stop, so the second
    // field has no value and 15 still goes.
    EXPECT_EQ(*result, (RemoveOutcome{ids({12, 15}), std::nullopt, ids({13})}));
    EXPECT_EQ(asked, ids({12, 13, 15}));
    EXPECT_EQ(provider.order(), ids({11, 13, 14}));
    EXPECT_EQ(driver->removeRequests, 2);
}
