#include "core/voice/AudioInputWatch.h"
#include "platform/fake/ManualClock.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QList>
#include <atomic>

namespace vorlune {
namespace {

// A watch over an ALSA that answers `answer`, counting the questions.
class AudioInputWatchTest : public testing::Test {
protected:
    std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>();
    std::atomic<bool> answer = true;
    std::atomic<int> asked = 0;
    AudioInputWatch watch{clock, [this] {
                              ++asked;
                              return answer.load();
                          }};
    // The changes told, as the main thread receives them.
    QList<bool> changes;
    QObject receiver;

    void SetUp() override
    {
        QObject::connect(&watch, &AudioInputWatch::changed, &receiver, [this](bool present) { changes.append(present); });
    }

    // The next answer that differs from the one before, as the watch tells it.
    std::optional<bool> nextChange()
    {
        const qsizetype before = changes.size();
        if (!test::waitUntil([&] { return changes.size() > before; }))
            return std::nullopt;
        return changes.last();
    }
};

TEST_F(AudioInputWatchTest, NothingIsAskedUntilSomeoneReadsTheAnswer)
{
    clock->advance(AudioInputWatch::firstCheckDelay + 60);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(watch.present(), std::nullopt);
    EXPECT_EQ(nextChange(), true);
    EXPECT_EQ(watch.present(), true);
    EXPECT_EQ(asked, 1);
}

TEST_F(AudioInputWatchTest, AReadingAtStartIsAnsweredOnlyAfterTheFirstDelay)
{
    EXPECT_EQ(watch.present(), std::nullopt);
    clock->advance(AudioInputWatch::firstCheckDelay / 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 0);
    clock->advance(AudioInputWatch::firstCheckDelay);
    EXPECT_EQ(nextChange(), true);
    EXPECT_EQ(asked, 1);
}

TEST_F(AudioInputWatchTest, AnOldAnswerIsAskedAgainAndAChangeIsTold)
{
    clock->advance(AudioInputWatch::firstCheckDelay);
    (void)watch.present();
    ASSERT_EQ(nextChange(), true);

    // A fresh answer is kept.
    answer = false;
    EXPECT_EQ(watch.present(), true);
    EXPECT_EQ(asked, 1);

    // An old one is given while ALSA is asked again.
    clock->advance(AudioInputWatch::maxAge + 1);
    EXPECT_EQ(watch.present(), true);
    EXPECT_EQ(nextChange(), false);
    EXPECT_EQ(watch.present(), false);
    EXPECT_EQ(asked, 2);

    // The same answer again is no change.
    clock->advance(AudioInputWatch::maxAge + 1);
    (void)watch.present();
    EXPECT_TRUE(test::waitUntil([&] { return asked == 3; }));
    test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(changes, (QList<bool>{true, false}));
}

} // namespace
} // namespace vorlune
