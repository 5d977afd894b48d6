/*
 * Checks how a landing is verified: an initial wait, then a limited number of polls spaced by an
 * interval. At each poll an animating display is skipped, otherwise the probe is asked, and a
 * provider snapshot is read when the probe gives no answer. The probe is shared by the whole
 * process, so the fixture resets it after each test. The last tests cover the settle helpers on
 * their own.
 */
#include "core/switching/SwitchSettle.h"
#include "core/switching/SwitchVerifier.h"
#include "platform/fake/ScriptedSpaceProvider.h"
#include "SwitchTestSupport.h"

#include <gtest/gtest.h>

namespace vorlune {
namespace {

using fake::makeSnapshot;

class SwitchVerifierTest : public testing::Test {
protected:
    void TearDown() override { SwitchSettle::setProbe(SwitchSettle::windowManagerProbe({})); }

    bool verify(const QString &display, SpaceId target, SwitchVerifier::Config config = {},
                const CancelToken &cancel = {})
    {
        return SwitchVerifier::verifyNow(target, DisplayId{display}, *provider, config, runtime, cancel);
    }

    void setProbe(std::function<std::optional<SpaceId>(const QString &)> probe)
    {
        // The stored probe points into this fixture through this, so it must not outlive the test;
        // TearDown replaces it.
        SwitchSettle::setProbe([this, probe](const QString &uuid) {
            ++probeCalls;
            return probe(uuid);
        });
    }

    std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>();
    SwitchRuntime runtime = test::manualRuntime(clock);
    std::shared_ptr<fake::ScriptedSpaceProvider> provider =
        std::make_shared<fake::ScriptedSpaceProvider>(makeSnapshot({"D1"}, 4));
    int probeCalls = 0;
};

TEST_F(SwitchVerifierTest, NoPollsAnswersFalseAfterTheFirstWaitWithoutAsking)
{
    setProbe([](const QString &) { return SpaceId{102}; });
    // The values are the initial wait, the poll interval and the number of polls. With no polls
    // only the first wait happens, and even a probe that would confirm the target is not asked.
    EXPECT_FALSE(verify("D1", SpaceId{102}, {0.12, 0.06, 0}));
    EXPECT_EQ(clock->sleeps(), QList<double>({0.12}));
    EXPECT_EQ(probeCalls, 0);
    EXPECT_EQ(provider->snapshotReads(), 0);
}

TEST_F(SwitchVerifierTest, ProbeAnsweringTheTargetEndsAtTheFirstPoll)
{
    setProbe([](const QString &) { return SpaceId{102}; });
    EXPECT_TRUE(verify("D1", SpaceId{102}));
    EXPECT_EQ(clock->sleeps(), QList<double>({0.12}));
    EXPECT_EQ(provider->snapshotReads(), 0);
}

TEST_F(SwitchVerifierTest, ProbeAnswerOverridesTheSnapshot)
{
    provider->show("D1", SpaceId{102});
    // The snapshot already shows 102, but the probe's 101 wins. An answer from the probe, even a
    // wrong one, keeps the snapshot from being read.
    setProbe([](const QString &) { return SpaceId{101}; });
    EXPECT_FALSE(verify("D1", SpaceId{102}));
    EXPECT_EQ(probeCalls, 10);
    EXPECT_EQ(provider->snapshotReads(), 0);
    // initialWait + maxPolls × pollInterval.
    EXPECT_EQ(clock->sleeps().size(), 11);
}

TEST_F(SwitchVerifierTest, SharedMainReadsASnapshotAtEveryPollAndIsNeverAskedAboutAnimation)
{
    provider->setSnapshot(makeSnapshot({"Main"}, 3));
    int animationQuestions = 0;
    runtime.isDisplayAnimating = [&](const QString &) { return ++animationQuestions, true; };
    // The animation hook always answers true, so if it were consulted for Main no poll would read
    // a snapshot. Four reads show that it is not.
    EXPECT_FALSE(verify("Main", SpaceId{102}, {0, 0.06, 4}));
    EXPECT_EQ(animationQuestions, 0);
    EXPECT_EQ(provider->snapshotReads(), 4);
}

TEST_F(SwitchVerifierTest, SnapshotSeenOnTheTargetLaterLands)
{
    provider->setSnapshot(makeSnapshot({"Main"}, 3));
    provider->setBeforeRead([this](int read) {
        if (read == 3)
            provider->show("Main", SpaceId{103});
    });
    EXPECT_TRUE(verify("Main", SpaceId{103}));
    EXPECT_EQ(provider->snapshotReads(), 3);
    // The landing is seen at the third read: the initial wait comes before the first poll and one
    // interval before each of the other two.
    EXPECT_EQ(clock->sleeps(), QList<double>({0.12, 0.06, 0.06}));
}

TEST_F(SwitchVerifierTest, AnimatingDisplaySkipsEveryQuestion)
{
    setProbe([](const QString &) { return SpaceId{102}; });
    runtime.isDisplayAnimating = [](const QString &) { return true; };
    const double start = clock->now();
    EXPECT_FALSE(verify("D1", SpaceId{102}));
    // Skipped polls still use up their interval, so a display that never stops animating ends
    // after 0.12 + 10 × 0.06 = 0.72.
    EXPECT_NEAR(clock->now() - start, 0.12 + 10 * 0.06, 1e-9);
    EXPECT_EQ(probeCalls, 0);
    EXPECT_EQ(provider->snapshotReads(), 0);
}

TEST_F(SwitchVerifierTest, FailingProviderGivesFalseWithoutError)
{
    provider->setFailing(true);
    EXPECT_FALSE(verify("D1", SpaceId{102}));
    // A failed read counts as not landed yet, and the remaining polls are still used.
    EXPECT_EQ(provider->snapshotReads(), 10);
}

TEST_F(SwitchVerifierTest, CancellationDropsTheWaitsButNotThePolls)
{
    CancelToken cancel;
    cancel.cancel();
    provider->setBeforeRead([this](int read) {
        if (read == 5)
            provider->show("D1", SpaceId{103});
    });
    const double start = clock->now();
    EXPECT_TRUE(verify("D1", SpaceId{103}, {}, cancel));
    EXPECT_EQ(provider->snapshotReads(), 5);
    // The clock stands still because cancelled waits return at once, yet the fifth read can still
    // confirm the landing. Callers therefore cannot take true to mean that nothing was cancelled.
    EXPECT_DOUBLE_EQ(clock->now(), start);
    EXPECT_FALSE(verify("D1", SpaceId{102}, {}, cancel));
}

TEST_F(SwitchVerifierTest, AsyncVerifyAnswersOnTheMainThread)
{
    provider->show("D1", SpaceId{104});
    std::optional<bool> answer;
    SwitchVerifier::verify(SpaceId{104}, DisplayId{"D1"}, provider, {}, runtime, [&](bool landed) { answer = landed; });
    // The work itself runs inline here, but the answer is queued, so it is missing until events
    // are processed.
    EXPECT_FALSE(answer) << "the answer arrives through the event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(answer, true);
}

TEST(SwitchSettleTest, EntriesAskTheProbeOncePerPairInOrder)
{
    QStringList asked;
    const auto entries = SwitchSettle::entries(
        {{DisplayId{"A"}, SpaceId{1}}, {DisplayId{"B"}, SpaceId{2}}, {DisplayId{"C"}, SpaceId{3}}},
        [&](const QString &uuid) -> std::optional<SpaceId> {
            asked.append(uuid);
            if (uuid == "A")
                return SpaceId{1};
            if (uuid == "B")
                return SpaceId{9};
            return std::nullopt;
        });
    EXPECT_EQ(asked, QStringList({"A", "B", "C"}));
    ASSERT_EQ(entries.size(), 3);
    EXPECT_TRUE(entries[0].isSettled());
    // Unsettled covers both a different desktop, as for B, and no answer at all, as for C.
    const auto unsettled = SwitchSettle::unsettled(entries);
    ASSERT_EQ(unsettled.size(), 2);
    EXPECT_EQ(unsettled[0], (SwitchSettle::Entry{DisplayId{"B"}, SpaceId{2}, SpaceId{9}}));
    EXPECT_EQ(unsettled[1], (SwitchSettle::Entry{DisplayId{"C"}, SpaceId{3}, std::nullopt}));
    EXPECT_TRUE(SwitchSettle::entries({}, {}).isEmpty());
}

TEST(SwitchSettleTest, WindowManagerProbeNeverAsksForMainAndDropsZero)
{
    int asked = 0;
    const auto probe = SwitchSettle::windowManagerProbe([&](const QString &uuid) -> std::optional<SpaceId> {
        ++asked;
        return uuid == "zero" ? SpaceId{0} : SpaceId{7};
    });
    EXPECT_EQ(probe("Main"), std::nullopt);
    EXPECT_EQ(asked, 0);
    // Only the exact spelling Main is held back; main is asked like any other display.
    EXPECT_EQ(probe("main"), SpaceId{7});
    EXPECT_EQ(probe("zero"), std::nullopt);
}

} // namespace
} // namespace vorlune
