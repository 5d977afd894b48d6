#include "core/voice/AudioLevel.h"

#include "support/Cases.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace vorlune {
namespace {

TEST(AudioLevelTest, IsLinearInDecibelsBetweenMinusFiftyAndFullScale)
{
    // The level of samples all at one RMS value.
    const test::Case<float, float> cases[] = {{0, 0}, {1, 1}, {0.1f, 0.6f}, {0.01f, 0.2f}, {0.001f, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        const std::vector<float> samples(256, c.input);
        EXPECT_NEAR(AudioLevel::ofSamples(samples.data(), samples.size()), c.expected, 1e-5);
    }
    EXPECT_EQ(AudioLevel::ofSamples(static_cast<const float *>(nullptr), 0), 0);
    const std::vector<std::int16_t> loud(64, 3277); // about 0.1 of full scale
    EXPECT_NEAR(AudioLevel::ofSamples(loud.data(), loud.size()), 0.6f, 1e-3);
}

} // namespace
} // namespace vorlune
