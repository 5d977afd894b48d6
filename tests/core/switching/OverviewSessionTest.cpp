/*
 * Checks how a session opens the desktop overview, reveals its bar of desktops and closes it
 * again. The scripted driver stands in for the screen: it logs each action and records each pause
 * instead of waiting, so tests compare exact sequences of moves and waits. Opening first polls
 * until the overview is up, then makes pointer passes until the bar is ready with the expected
 * number of buttons. Closing sends escape and polls until the overview is gone.
 */
#include "core/switching/OverviewSession.h"

#include "ScriptedOverview.h"

#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::test;

namespace {

class OverviewSessionTest : public ::testing::Test {
protected:
    OverviewSessionTest()
    {
        provider.current = snapshotOf("Main", {userSpace(11), userSpace(12), userSpace(13)});
        provider.setSpaces(provider.spaces());
        driver = std::make_shared<ScriptedOverview>(&provider);
    }

    std::expected<void, SpaceReorderError> open(int expected = 3)
    {
        // The session lives only for this call, which works because runAtOnce finishes the whole
        // opening before returning.
        OverviewSession session(driver);
        session.onProgress = [this](const QString &text) { progress << text; };
        return runAtOnce(session.openOnDisplayFrame(*driver->frame, expected));
    }

    int count(const QString &entry) const { return int(driver->log.count(entry)); }

    // Declared before the driver, which keeps a pointer to it.
    ScriptedSpaceProvider provider;
    std::shared_ptr<ScriptedOverview> driver;
    QStringList progress;
};

} // namespace

TEST_F(OverviewSessionTest, ReadyBarOnFirstPassEndsAfterOneRevealPass)
{
    driver->open = true;
    ASSERT_TRUE(open().has_value());
    EXPECT_EQ(driver->log, (QStringList{"open", "move 720,200", "move 720,20", "move 724,22"}));
    // The overview is already up, so there are no 0.1 second polls in front; these four pauses
    // belong to the single reveal pass.
    EXPECT_EQ(driver->pauses, (QList<double>{0.5, 0.1, 0.15, 0.7}));
    EXPECT_EQ(progress, QStringList{"Opening the desktop overview"});
}

TEST_F(OverviewSessionTest, GivesUpAfterThirtyPollsWithoutSendingEscape)
{
    struct Case {
        int opensAfter;
        bool opens;
    };
    // The two cases sit on either side of the limit. Polling lasts 30 × 0.1 = 3 seconds, and an
    // overview that appears with the 30th pause still counts, while one needing a 31st does not.
    for (const Case c : {Case{30, true}, Case{31, false}}) {
        SCOPED_TRACE(c.opensAfter);
        driver = std::make_shared<ScriptedOverview>(&provider);
        driver->opensAfterPauses = c.opensAfter;
        const std::expected<void, SpaceReorderError> result = open();
        EXPECT_EQ(result.has_value(), c.opens);
        // Cuts off the pauses of the reveal pass, which follow the polls when opening succeeds.
        const QList<double> polls = driver->pauses.mid(0, 30);
        EXPECT_EQ(polls, QList<double>(30, 0.1));
        if (!c.opens) {
            EXPECT_EQ(result.error(), SpaceReorderError::Kind::overviewDidNotOpen);
            EXPECT_EQ(driver->pauses.size(), 30);
            EXPECT_EQ(count("escape"), 0);
        }
    }
}

TEST_F(OverviewSessionTest, WrongButtonCountRunsThreePassesThenClosesAndFails)
{
    // The script has three desktops, so one button too many and one too few are both refused: the
    // count must match exactly.
    for (int expected : {2, 4}) {
        SCOPED_TRACE(expected);
        driver = std::make_shared<ScriptedOverview>(&provider);
        const std::expected<void, SpaceReorderError> result = open(expected);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), SpaceReorderError::Kind::spacesBarNotFound);
        // Each pass starts again from y = 200 and aims 8 lower than the one before: 20, 28, 36,
        // each followed by a small nudge of 4 across and 2 down.
        EXPECT_EQ(driver->log,
                  (QStringList{"open", "move 720,200", "move 720,20", "move 724,22", "move 720,200", "move 720,28",
                               "move 724,30", "move 720,200", "move 720,36", "move 724,38", "escape"}));
        EXPECT_FALSE(driver->open);
        EXPECT_EQ(driver->pauses.last(), 0.4);
    }
}

TEST_F(OverviewSessionTest, MissingBarFailsWhileOverviewStaysOpen)
{
    driver->bar = [](int) { return std::nullopt; };
    // A value of -1 keeps the overview open whatever is sent. The caller must still get the bar
    // error, not one about closing.
    driver->closesAfterPauses = -1;
    const std::expected<void, SpaceReorderError> result = open();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), SpaceReorderError::Kind::spacesBarNotFound);
    EXPECT_EQ(count("escape"), 2);
}

TEST_F(OverviewSessionTest, OverviewClosingDuringRevealMeansItDidNotOpen)
{
    driver->bar = [this](int) {
        // The overview vanishes while the bar is being read. The session must notice this before a
        // second pass at y = 28, and it has nothing left to close.
        driver->open = false;
        return std::nullopt;
    };
    const std::expected<void, SpaceReorderError> result = open();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), SpaceReorderError::Kind::overviewDidNotOpen);
    EXPECT_EQ(count("move 720,28"), 0);
    EXPECT_EQ(count("escape"), 0);
}

TEST_F(OverviewSessionTest, BarIsReadyOnlyWhenFullHeightAndNotAboveDisplay)
{
    struct Case {
        double top;
        double height;
        bool ready;
    };
    const QRectF display(0, 100, 1440, 900);
    // The height must exceed 26, so 26 itself fails. The top may lie at most 1 above the display's
    // top edge at y = 100: 99 passes and 98.9 does not.
    for (const Case c : {Case{130, 26, false}, Case{130, 26.5, true}, Case{99, 100, true}, Case{98.9, 100, false}}) {
        SCOPED_TRACE(testing::Message() << c.top << " " << c.height);
        const QList<SpacesBarButton> buttons{{"Desktop 1", QRectF(100, c.top, 180, c.height)}};
        EXPECT_EQ(OverviewSession::isBarReady(buttons, display), c.ready);
    }
    EXPECT_FALSE(OverviewSession::isBarReady(QList<SpacesBarButton>{}, display));
    EXPECT_FALSE(OverviewSession::isBarReady(std::nullopt, display));
}

TEST_F(OverviewSessionTest, CloseWhenAlreadyClosedSendsNoEscape)
{
    OverviewSession session(driver);
    runAtOnce(session.close());
    EXPECT_EQ(count("escape"), 0);
    // The final pause of 0.4 is taken even when there was nothing to close.
    EXPECT_EQ(driver->pauses, QList<double>{0.4});
}

TEST_F(OverviewSessionTest, CloseThatNeverTakesSendsTwoEscapesAndReturns)
{
    driver->open = true;
    driver->closesAfterPauses = -1;
    OverviewSession session(driver);
    runAtOnce(session.close());
    EXPECT_EQ(count("escape"), 2);
    // The 30 polls are shared between the two escapes, then the usual final pause follows. Closing
    // ends there, even though the overview is still open.
    QList<double> expected(30, 0.1);
    expected << 0.4;
    EXPECT_EQ(driver->pauses, expected);
}

TEST_F(OverviewSessionTest, CloseWaitsForOverviewToGo)
{
    driver->open = true;
    driver->closesAfterPauses = 3;
    OverviewSession session(driver);
    runAtOnce(session.close());
    EXPECT_EQ(count("escape"), 1);
    // Polling stops as soon as the overview is gone, after the third pause, and no second escape
    // is sent.
    EXPECT_EQ(driver->pauses, (QList<double>{0.1, 0.1, 0.1, 0.4}));
}

// With onProgress left unset, opening must still succeed, so the session may not depend on a
// callback being there.
TEST_F(OverviewSessionTest, OpensWithoutProgressCallback)
{
    OverviewSession session(driver);
    EXPECT_TRUE(runAtOnce(session.openOnDisplayFrame(*driver->frame, 3)).has_value());
}
