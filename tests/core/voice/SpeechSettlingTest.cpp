#include "core/voice/SpeechSettling.h"

#include <gtest/gtest.h>
#include <vector>

namespace vorlune {
namespace {

// Frames of 10 ms at one loudness each, with the hypothesis after each; the
// frames at which the settling said yes.
std::vector<int> settledAt(SpeechSettling settling, const std::vector<std::pair<int, QString>> &frames)
{
    std::vector<int> settled;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::vector<std::int16_t> samples(160, static_cast<std::int16_t>(frames[i].first));
        settling.frame(samples.data(), samples.size());
        if (settling.hypothesis(frames[i].second))
            settled.push_back(static_cast<int>(i));
    }
    return settled;
}

std::vector<std::pair<int, QString>> repeat(int count, int level, const QString &text)
{
    return std::vector<std::pair<int, QString>>(static_cast<std::size_t>(count), {level, text});
}

std::vector<std::pair<int, QString>> operator+(std::vector<std::pair<int, QString>> a,
    const std::vector<std::pair<int, QString>> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SpeechSettlingTest, AHypothesisFoundNearTheEndSettlesInTheQuietOnce)
{
    // Found 5 frames before the sound ends; held for 8 frames after it was read, the
    // last 3 or more of them quiet, it settles, once.
    const auto frames = repeat(10, 20000, "") + repeat(5, 20000, "mail") + repeat(10, 100, "mail");
    EXPECT_EQ(settledAt(SpeechSettling(0.08, 0.03, 0.15), frames), std::vector<int>{18});
}

TEST(SpeechSettlingTest, NothingSettlesWithoutQuietHoldOrAFreshHypothesis)
{
    const SpeechSettling settling(0.08, 0.03, 0.15);
    // The sound goes on.
    EXPECT_TRUE(settledAt(settling, repeat(10, 20000, "") + repeat(30, 20000, "mail")).empty());
    // Still loud for the loudest heard: a quiet frame is below a 32nd of it.
    EXPECT_TRUE(settledAt(settling, repeat(5, 20000, "mail") + repeat(10, 1000, "mail")).empty());
    // The hypothesis keeps changing in the quiet.
    auto changing = repeat(5, 20000, "");
    for (int i = 0; i < 10; ++i)
        changing = changing + repeat(1, 100, i % 2 ? "mail" : "music");
    EXPECT_TRUE(settledAt(settling, changing).empty());
    // Found long before the sound ended: the decoder has not caught up with the speaker.
    EXPECT_TRUE(settledAt(settling, repeat(5, 20000, "") + repeat(20, 20000, "back") + repeat(10, 100, "back")).empty());
    // Nothing heard.
    EXPECT_TRUE(settledAt(settling, repeat(5, 20000, "") + repeat(10, 100, "")).empty());
}

TEST(SpeechSettlingTest, AHypothesisThatChangesInTheQuietSettlesAgain)
{
    const auto frames = repeat(5, 20000, "project") + repeat(8, 100, "project") + repeat(9, 100, "project two");
    EXPECT_EQ(settledAt(SpeechSettling(0.08, 0.03, 0.15), frames), (std::vector<int>{8, 21}));
}

} // namespace
} // namespace vorlune
