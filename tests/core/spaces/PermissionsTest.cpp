/*
 * Checks how the capabilities a probe reports become permission statuses, and that one Permissions
 * object offers the accessibility prompt a single time.
 */
#include "core/spaces/Permissions.h"
#include "platform/fake/FakeCapabilityProbe.h"

#include <gtest/gtest.h>

using namespace vorlune;

// A probe whose capabilities each test sets, and the permissions read from it.
class PermissionsTest : public testing::Test {
protected:
    fake::FakeCapabilityProbe probe;
    // Built from probe, so it must be declared after it. googletest makes a new fixture for each
    // test, so a prompt used up in one does not affect the next.
    Permissions permissions{probe};
};

TEST_F(PermissionsTest, AccessibilityPromptHappensOnce)
{
    EXPECT_TRUE(permissions.promptAccessibilityOnce());
    EXPECT_FALSE(permissions.promptAccessibilityOnce());
    EXPECT_EQ(Permissions::accessibilitySettingsUrl(), std::nullopt);
}

TEST_F(PermissionsTest, CapabilitiesMapToStatuses)
{
    EXPECT_EQ(permissions.accessibilityStatus(), PermissionStatus::granted);
    EXPECT_EQ(permissions.screenCaptureStatus(), PermissionStatus::granted);
    EXPECT_EQ(permissions.requestMicrophone(), PermissionStatus::granted);

    // The statuses were already read once above, so these changes also show that earlier answers
    // are not kept.
    probe.inputControl = false;
    probe.windowCapture = false;
    probe.audioInput = false;
    probe.speechModel = false;
    EXPECT_EQ(permissions.accessibilityStatus(), PermissionStatus::denied);
    EXPECT_EQ(permissions.requestScreenCapture(), PermissionStatus::denied);
    EXPECT_EQ(permissions.microphoneStatus(), PermissionStatus::denied);
    EXPECT_EQ(permissions.requestSpeechRecognition(), PermissionStatus::denied);
    // An empty optional is a third answer beside true and false, and means not yet determined.
    probe.audioInput.reset();
    EXPECT_EQ(permissions.microphoneStatus(), PermissionStatus::notDetermined);
}
