/*
 * Checks that a switch failure holds one of three causes, a switch error, a provider error or a
 * cancellation, and that its description comes from that cause.
 */
#include "core/switching/SwitchFailure.h"

#include <gtest/gtest.h>

namespace vorlune {
namespace {

TEST(SwitchFailureTest, CarriesEachKindOfCauseWithItsSentence)
{
    const SwitchFailure locked = SwitchError::Kind::screenLocked;
    EXPECT_TRUE(locked.is(SwitchError::Kind::screenLocked));
    EXPECT_EQ(locked.description(), "Linux does not change desktops while the screen is locked.");
    EXPECT_TRUE(SwitchFailure(SwitchError::notLanded(3)).is(SwitchError::Kind::notLanded));
    EXPECT_NE(SwitchFailure(SwitchError::notLanded(3)), SwitchFailure(SwitchError::notLanded(2)));

    const SwitchFailure provider = SpaceKitError::enumerationFailed();
    // A provider error must not show up as a switch error, so callers can tell the causes apart by
    // asking for each.
    EXPECT_FALSE(provider.switchError());
    EXPECT_EQ(provider.providerError(), SpaceKitError::enumerationFailed());
    EXPECT_EQ(provider.description(), SpaceKitError::enumerationFailed().description());

    EXPECT_TRUE(SwitchFailure::cancelled().isCancelled());
    EXPECT_FALSE(SwitchFailure::cancelled().switchError());
    EXPECT_NE(SwitchFailure::cancelled(), locked);
}

} // namespace
} // namespace vorlune
