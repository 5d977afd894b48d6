/*
 * Checks that the overview key takes one bare key, opens the board on it, and reports whether the
 * key could be had. A scripted grabber stands for the system, and the two callbacks write into the
 * fixture, as does the log sink set for each test. The key must therefore be gone before the
 * fixture, which a local in the test body ensures.
 */
#include "Vorlune/input/OverviewKey.h"
#include "Vorlune/input/ScriptedKeyGrabber.h"
#include "Vorlune/state/SystemLog.h"

#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::app;

namespace {

class OverviewKeyTest : public testing::Test {
protected:
    void SetUp() override { SystemLog::setSink([this](const QString &line) { logged << line; }); }
    // The sink captures this fixture, so it is cleared before the fixture is destroyed.
    void TearDown() override { SystemLog::setSink({}); }

    std::unique_ptr<OverviewKey> make()
    {
        return std::make_unique<OverviewKey>(&grabber, [this] { ++opened; },
                                             [this](const std::optional<QString> &problem) { problems << problem; });
    }

    vorlune::test::ScriptedKeyGrabber grabber;
    int opened = 0;
    QList<std::optional<QString>> problems;
    QStringList logged;
};

} // namespace

TEST_F(OverviewKeyTest, TheBareKeyOpensTheBoardAndTheKeyWithModifiersPasses)
{
    auto key = make();
    key->start();
    EXPECT_TRUE(key->hasEventTap());
    EXPECT_EQ(grabber.grabbed, (QSet<KeyCombination>{KeyCombination{0x1008FF4A, 0}}));
    grabber.press(KeyCombination{0x1008FF4A, 0});
    grabber.press(KeyCombination{0x1008FF4A, modifier::shift}); // never taken, so never reported
    EXPECT_EQ(opened, 1);
    // A successful start reports too, with no problem; last() needs that entry to exist.
    EXPECT_EQ(problems.last(), std::nullopt);
    key->stop();
    EXPECT_TRUE(grabber.grabbed.isEmpty());
    grabber.press(KeyCombination{0x1008FF4A, 0});
    EXPECT_EQ(opened, 1);
}

TEST_F(OverviewKeyTest, ARefusedKeyIsReportedAsUnavailable)
{
    // Set before start, since the grabber looks at it when asked for the key.
    grabber.refusal = QStringLiteral("Another program already uses this key combination.");
    auto key = make();
    key->start();
    EXPECT_FALSE(key->hasEventTap());
    EXPECT_EQ(problems.last(), QStringLiteral("Another program already uses this key combination."));
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged.last().startsWith(QStringLiteral("Vorlune: the overview key could not be taken")));
    // Destroying the key withdraws the problem it had reported.
    key.reset();
    EXPECT_EQ(problems.last(), std::nullopt);
}
