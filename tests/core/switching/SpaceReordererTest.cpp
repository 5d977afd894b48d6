/*
 * Runs the desktop reorderer against the scripted overview and checks the plan, the pointer events
 * and the reported outcome. A run reads the desktops, plans moves, opens the overview, drags a
 * thumbnail for a move and then checks the resulting order. Several tests disturb one stage by
 * keying a bar script on the reading number: for the first move, 1 belongs to the opening, 2
 * follows the hover, 3 the nudge, and 4 precedes the release. A refusal before opening is an
 * error, while a run that stops later still returns a value with stoppedBecause set.
 */
#include "core/switching/SpaceReorderer.h"

#include "ScriptedOverview.h"

#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::test;

namespace {

using Result = std::expected<ReorderOutcome, DesktopOperationFailure>;

class SpaceReordererTest : public ScriptedOverviewTest<SpaceReorderer> {
public:
    SpaceReordererTest() : ScriptedOverviewTest({userSpace(1), userSpace(2), userSpace(3), userSpace(4), userSpace(5)}) {}

    Result reorder(const QList<SpaceId> &desired)
    {
        return runAtOnce(service->reorderDisplay(DisplayId::main(), desired, provider));
    }

    // Centre of the scripted bar's thumbnail at `index`.
    QPointF centre(int index) const { return driver->buttonFrame(index).center(); }

    // Builds the expected events for one drag: a press, five nudges of 2 points, thirty even steps
    // and a release 60 points past the destination. From x 790 to 190 with direction -1, the
    // nudges end at 780 and the glide runs from there to 130, 37 events in all.
    static QStringList gesture(QPointF start, QPointF destination, double direction)
    {
        QStringList events{"down " + ScriptedOverview::text(start)};
        for (int k = 1; k <= 5; ++k)
            events << "drag " + ScriptedOverview::text(QPointF(start.x() + 2 * k * direction, start.y()));
        const double from = start.x() + 10 * direction;
        const double end = destination.x() + 60 * direction;
        for (int i = 1; i <= 30; ++i) {
            events << "drag "
                    + ScriptedOverview::text(QPointF(from + (end - from) * i / 30,
                                                           start.y() + (destination.y() - start.y()) * i / 30));
        }
        events << "up " + ScriptedOverview::text(QPointF(end, destination.y()));
        return events;
    }
};

} // namespace

TEST_F(SpaceReordererTest, SameOrderPlansNothingAndOpensNothing)
{
    const Result result = reorder(ids({1, 2, 3, 4, 5}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (ReorderOutcome{{}, 0, ids({1, 2, 3, 4, 5}), true, std::nullopt}));
    EXPECT_TRUE(driver->log.isEmpty());
}

TEST_F(SpaceReordererTest, MovesOneDesktopLeftwardsWithTheWholeGesture)
{
    const Result result = reorder(ids({4, 1, 2, 3, 5}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (ReorderOutcome{{ReorderMove{3, 0}}, 1, ids({4, 1, 2, 3, 5}), true, std::nullopt}));
    EXPECT_EQ(progress, (QStringList{"Opening the desktop overview", "Moving desktops in the desktop overview (1 of 1)"}));
    EXPECT_EQ(driver->pointerEvents(), gesture(centre(3), centre(0), -1));
    EXPECT_TRUE(driver->log.contains("move " + ScriptedOverview::text(centre(3))));
    EXPECT_FALSE(driver->open);
    // The pointer goes back to where the scripted overview had it at the start.
    EXPECT_EQ(driver->log.last(), "warp 500,500");
}

TEST_F(SpaceReordererTest, MovesRightwardsWithTheTimingOfADrag)
{
    provider.setSpaces({userSpace(1), userSpace(2), userSpace(3)});
    const Result result = reorder(ids({2, 3, 1}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->planned, (QList<ReorderMove>{{0, 2}}));
    EXPECT_TRUE(result->matchesDesired);
    EXPECT_EQ(driver->pointerEvents(), gesture(centre(0), centre(2), +1));

    // After the session's open (settle and one reveal pass): hover, press, 35 drag
    // steps, the drop settle, and the check's settle.
    QList<double> expected{0.1, 0.35};
    expected << QList<double>(35, 0.016) << 0.15 << 0.3;
    // Four pauses belong to the opening; whatever follows the expected ones is not compared.
    EXPECT_EQ(driver->pauses.mid(4, expected.size()), expected);
}

TEST_F(SpaceReordererTest, ReversesFiveDesktops)
{
    // A full reversal has a longest increasing run of 1, so 5 - 1 = 4 desktops must move.
    const Result result = reorder(ids({5, 4, 3, 2, 1}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->planned.size(), 4);
    EXPECT_EQ(result->performed, 4);
    EXPECT_EQ(result->finalOrder, ids({5, 4, 3, 2, 1}));
    EXPECT_TRUE(result->matchesDesired);
    EXPECT_FALSE(result->stoppedBecause.has_value());
    EXPECT_EQ(progress.last(), "Moving desktops in the desktop overview (4 of 4)");
}

TEST_F(SpaceReordererTest, FullScreenDesktopsFollowTheNamedOnes)
{
    provider.setSpaces({userSpace(1), fullscreenSpace(2), userSpace(3)});
    // Desktop 2 is not named, so it follows 3 and 1; matchesDesired refers to this completed
    // order, which a single move, 2 -> 0, reaches.
    const Result result = reorder(ids({3, 1}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->finalOrder, ids({3, 1, 2}));
    EXPECT_TRUE(result->matchesDesired);
    EXPECT_EQ(result->planned, ReorderPlan::moves(ids({1, 2, 3}), ids({3, 1})));
}

TEST_F(SpaceReordererTest, MoveThatDoesNotTakeStopsTheRunWithItsPositions)
{
    provider.setSpaces({userSpace(1), userSpace(2), userSpace(3), userSpace(4)});
    int drops = 0;
    // The first release sets dropsWork to false, so the second drag moves nothing, and the second
    // release sets it back to true. A third drag would work again, but the run must have stopped
    // by then.
    driver->afterDrop = [&] { driver->dropsWork = ++drops != 1; };
    const Result result = reorder(ids({4, 3, 2, 1}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->planned, (QList<ReorderMove>{{2, 3}, {1, 3}, {0, 3}}));
    EXPECT_EQ(result->performed, 1);
    // Positions in the message count from 1, so move {1, 3} reads as 2 and 4. The first move
    // already made 1 2 4 3, which stays as the final order.
    EXPECT_EQ(result->stoppedBecause, "The desktop overview did not move desktop 2 to position 4.");
    EXPECT_EQ(result->finalOrder, ids({1, 2, 4, 3}));
    EXPECT_FALSE(result->matchesDesired);
    EXPECT_EQ(drops, 2);
    EXPECT_FALSE(driver->open);
}

TEST_F(SpaceReordererTest, BarWithWrongCountPostsNoEvent)
{
    // Reading 1 shows all five thumbnails, later ones four, which no longer match the five
    // desktops.
    driver->bar = [this](int reading) { return std::optional(driver->standardBar().mid(0, reading == 1 ? 5 : 4)); };
    const Result result = reorder(ids({2, 1}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->performed, 0);
    EXPECT_EQ(result->stoppedBecause, "The desktop overview closed or stopped showing the desktop thumbnails.");
    EXPECT_TRUE(driver->pointerEvents().isEmpty());
    EXPECT_EQ(result->finalOrder, ids({1, 2, 3, 4, 5}));
}

TEST_F(SpaceReordererTest, OverviewClosingBeforeThePressPressesNothing)
{
    // The script still returns a full bar, so only the open query can reveal the closing. An
    // overview that is already closed gets no escape.
    driver->bar = [this](int reading) {
        if (reading == 2)
            driver->open = false; // closes while the pointer moves onto the thumbnail
        return std::optional(driver->standardBar());
    };
    const Result result = reorder(ids({2, 1}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->stoppedBecause, "The desktop overview closed or stopped showing the desktop thumbnails.");
    EXPECT_TRUE(driver->pointerEvents().isEmpty());
    EXPECT_FALSE(driver->log.contains("escape"));
}

TEST_F(SpaceReordererTest, BarVanishingAfterNudgeReleasesAtNudgeEnd)
{
    driver->bar = [this](int reading) {
        return reading == 3 ? std::nullopt : std::optional(driver->standardBar());
    };
    const Result result = reorder(ids({2, 1}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->stoppedBecause, "The desktop overview closed while a desktop was being moved.");
    // The button is down by then and has to be released. At the nudge end, x 200 instead of 190,
    // the pointer is still nearest the same thumbnail, so nothing is reordered.
    const QPointF start = centre(0);
    EXPECT_EQ(driver->pointerEvents().last(), "up " + ScriptedOverview::text(QPointF(start.x() + 10, start.y())));
}

TEST_F(SpaceReordererTest, DestinationDriftingMoreThanFourPointsIsCorrected)
{
    struct Case {
        double drift;
        int correctionEvents;
    };
    for (const Case c : {Case{4.0, 0}, Case{5.0, 10}, Case{-6.0, 10}}) {
        SCOPED_TRACE(c.drift);
        // The previous case left the desktops reordered, and the reading numbers must start at 1
        // again for the script below.
        provider.setSpaces({userSpace(1), userSpace(2), userSpace(3), userSpace(4), userSpace(5)});
        restart();
        driver->bar = [this, c](int reading) {
            QList<SpacesBarButton> bar = driver->standardBar();
            if (reading == 4) {
                for (SpacesBarButton &button : bar)
                    button.frame.translate(c.drift, 0);
            }
            return std::optional(bar);
        };
        const Result result = reorder(ids({4, 1, 2, 3, 5}));
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(result->matchesDesired);
        const QStringList events = driver->pointerEvents();
        // One press, 5 nudges, 30 glide steps, the corrections and one release. A drift of exactly
        // 4 is tolerated; at 5, ten more drags bring the release to 195 - 60 = 135.
        EXPECT_EQ(events.size(), 1 + 5 + 30 + c.correctionEvents + 1);
        const QPointF settled = centre(0) + QPointF(c.correctionEvents ? c.drift : 0, 0);
        EXPECT_EQ(events.last(), "up " + ScriptedOverview::text(QPointF(settled.x() - 60, settled.y())));
    }
}

TEST_F(SpaceReordererTest, ChecksRefuseBeforeOpening)
{
    // An overview that was open beforehand is neither used nor closed, so the log stays empty.
    driver->open = true;
    const Result result = reorder(ids({2, 1}));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(*result.error().reorderError(), SpaceReorderError::Kind::overviewOpen);
    EXPECT_TRUE(driver->log.isEmpty());
}

TEST_F(SpaceReordererTest, UnreadableDesktopsAfterOpeningEndTheRunWithLastKnownOrder)
{
    // Only the first reading succeeds. The plan is made from it, and it also supplies finalOrder
    // once later readings fail.
    provider.failReading = [](int call) { return call > 1; };
    const Result result = reorder(ids({2, 1}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->performed, 0);
    EXPECT_EQ(result->stoppedBecause, "The desktop overview did not move desktop 1 to position 2.");
    EXPECT_EQ(result->finalOrder, ids({1, 2, 3, 4, 5}));
    EXPECT_FALSE(result->matchesDesired);
}
