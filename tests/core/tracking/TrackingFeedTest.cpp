/*
 * Drives a feed against a store in a temporary folder, with a clock that moves only when a test
 * advances it, and reads the stored rows back to see what was sampled. The feed pulls its inputs
 * through two callbacks over fixture fields, so a test changes a field first and then calls the
 * feed or advances the clock. Store, sampler and feed share that clock, which is why expected
 * times are plain sums of the advances.
 */
#include "core/tracking/TrackingFeed.h"

#include "TrackingTestSupport.h"
#include "core/tracking/UsageSampler.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorlune;
using fake::utc;

namespace {

class TrackingFeedTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto opened = TrackingStore::open(folder.filePath(QStringLiteral("tracking.sqlite")), clock);
        ASSERT_TRUE(opened);
        store = std::move(*opened);
        sampler = std::make_unique<UsageSampler>(*store, clock);
        // Both lambdas read the fixture's fields at call time, so a later change to idleSeconds or
        // where reaches the feed without rebuilding it.
        feed = std::make_unique<TrackingFeed>(sampler.get(), [this] { return idleSeconds; }, clock);
        feed->currentInput = [this] { return where; };
    }

    std::vector<Interval> rows()
    {
        // A failed query becomes an empty list, so the size assertions fail instead of the test
        // reading a missing result.
        return store->intervals(utc(0, 0, 0, 0, 1, 1, 2000), utc(0, 0, 0, 0, 1, 1, 2100)).value_or(std::vector<Interval>{});
    }

    QTemporaryDir folder;
    std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>(utc(9));
    // Order matters from folder down to feed: members are destroyed in reverse, so the feed goes
    // before the sampler it points to, and the store before its folder.
    std::unique_ptr<TrackingStore> store;
    std::unique_ptr<UsageSampler> sampler;
    std::unique_ptr<TrackingFeed> feed;
    double idleSeconds = 0;
    std::optional<SamplerInput> where = SamplerInput{QStringLiteral("a"), QStringLiteral("Mail"), QStringLiteral("Main"),
                                                     std::nullopt, QStringLiteral("Editor")};
};

} // namespace

TEST_F(TrackingFeedTest, AnUpdateSamplesWhereTheUserIsAndNothingWhileThereIsNothingToSample)
{
    feed->update();
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].spaceKey, QStringLiteral("a"));
    EXPECT_EQ(rows()[0].appName, QStringLiteral("Editor"));

    where.reset();
    clock->advance(30);
    feed->update();
    // A missing input neither adds a row nor closes the open one.
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_FALSE(rows()[0].endedAt);
}

TEST_F(TrackingFeedTest, TheHeartbeatRunsEveryMinuteOnTheClock)
{
    feed->update();
    clock->advance(TrackingFeed::heartbeatInterval - 1);
    EXPECT_EQ(feed->beats(), 0);
    clock->advance(1);
    EXPECT_EQ(feed->beats(), 1);
    // One advance across two intervals must fire two beats, not one: 1 + 2 = 3.
    clock->advance(2 * TrackingFeed::heartbeatInterval);
    EXPECT_EQ(feed->beats(), 3);
    // 59 + 1 + 120 = 180 seconds, the moment of the third beat.
    EXPECT_EQ(rows()[0].lastHeartbeat, utc(9).addSecs(180));
}

TEST_F(TrackingFeedTest, BecomingIdleTakesASampleAfterThePoll)
{
    feed->idleMonitor().threshold = 60;
    feed->update();
    idleSeconds = 90;
    clock->advance(10);
    feed->idleMonitor().tick();
    EXPECT_EQ(rows().size(), 1u); // the sample waits for the poll to end
    // Advancing by zero runs the work already due without moving the time.
    clock->advance(0);
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_TRUE(rows()[1].isIdle);
}

TEST_F(TrackingFeedTest, SleepEndsTheRowAndWakeOpensOneForTheSamePlace)
{
    feed->update();
    clock->advance(30);
    feed->systemWillSleep();
    EXPECT_FALSE(sampler->openInterval());
    clock->advance(600);
    feed->systemDidWake();
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[1].spaceKey, QStringLiteral("a"));
    // 30 + 600 = 630: the new row starts at the wake, so the time asleep belongs to no row.
    EXPECT_EQ(rows()[1].startedAt, utc(9).addSecs(630));
}

TEST_F(TrackingFeedTest, SessionsStartPauseAndStop)
{
    feed->startSession(QStringLiteral("Focus"));
    ASSERT_TRUE(sampler->activeSessionId());
    feed->pauseSession();
    feed->stopSession();
    EXPECT_FALSE(sampler->activeSessionId());
    const auto sessions = store->sessions();
    ASSERT_TRUE(sessions);
    ASSERT_EQ(sessions->size(), 1u);
    EXPECT_EQ(sessions->front().name, QStringLiteral("Focus"));
}

TEST_F(TrackingFeedTest, WithoutASamplerEveryFeedIsANoOp)
{
    // The idle callback is empty too, so neither the calls nor a full heartbeat interval may
    // depend on it.
    TrackingFeed idle(nullptr, {}, clock);
    idle.update();
    idle.systemWillSleep();
    idle.systemDidWake();
    idle.startSession(QStringLiteral("Focus"));
    clock->advance(TrackingFeed::heartbeatInterval);
    EXPECT_EQ(idle.beats(), 0);
    EXPECT_FALSE(idle.idleMonitor().isIdle());
}
