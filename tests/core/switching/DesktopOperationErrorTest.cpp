/*
 * Checks what the user is told when a desktop operation fails, and how desktop numbers are read
 * from thumbnail titles. The errors form layers: a reorder error can carry a switch error, and a
 * failure can wrap a snapshot error, passing on the text of what is inside. The tests compare
 * exact wording, so a message changed in the code has to be changed here as well.
 */
#include "core/switching/DesktopRemoveError.h"
#include "core/switching/DesktopOperationFailure.h"
#include "core/switching/SpaceReorderError.h"
#include "core/switching/SpacesBarButton.h"

#include <gtest/gtest.h>

using namespace vorlune;

TEST(DesktopOperationErrorTest, DescribesEachReorderCase)
{
    using Kind = SpaceReorderError::Kind;
    // Fixed texts only: a session error takes its text from the switch error it carries and is
    // tested apart.
    const std::pair<Kind, const char *> cases[] = {
        {Kind::accessibilityNotTrusted, "Changing the desktop order needs the XTest and XInput2 extensions of the X server."},
        {Kind::mruSpacesOn, "Turn off the window manager's automatic rearranging of desktops by most recent use to "
                            "let Vorlune change the order"},
        {Kind::overviewOpen, "Close the desktop overview first."},
        {Kind::displayNotAttached, "That display is not connected."},
        {Kind::displayNotInSnapshot, "The window manager did not report any desktops on that display."},
        {Kind::overviewDidNotOpen, "The desktop overview did not open. Nothing was changed."},
        {Kind::spacesBarNotFound,
         "The desktop overview did not show the desktop thumbnails for that display. Nothing was changed."},
    };
    for (const auto &[kind, text] : cases)
        EXPECT_EQ(SpaceReorderError(kind).description(), QString::fromUtf8(text));
}

TEST(DesktopOperationErrorTest, SessionCaseSpeaksWithTheSwitchErrorsOwnText)
{
    const SpaceReorderError locked = SpaceReorderError::session(SwitchError::Kind::screenLocked);
    EXPECT_EQ(locked.description(), SwitchError(SwitchError::Kind::screenLocked).description());
    // Both sides are session errors, so equality has to look at the switch error inside and not
    // just at the kind.
    EXPECT_NE(locked, SpaceReorderError::session(SwitchError::Kind::sessionNotOnConsole));
    EXPECT_EQ(locked, SpaceReorderError::session(SwitchError::Kind::screenLocked));
    EXPECT_EQ(SpaceReorderError(SpaceReorderError::Kind::overviewOpen),
              SpaceReorderError(SpaceReorderError::Kind::overviewOpen));
}

TEST(DesktopOperationErrorTest, DescribesEachRemoveCaseAndPassesThroughFailures)
{
    using Kind = DesktopRemoveError::Kind;
    EXPECT_EQ(DesktopRemoveError(Kind::notAUserDesktop).description(),
              "Only a regular desktop can be deleted. A fullscreen app leaves fullscreen from its own window.");
    EXPECT_EQ(DesktopRemoveError(Kind::lastOnDisplay).description(), "A display keeps at least one desktop.");
    EXPECT_EQ(DesktopRemoveError(Kind::notOnDisplay).description(), "That desktop is not on this display any more.");

    // Built from a snapshot error, so that accessor gives a pointer while the reorder one gives
    // null, which lets a caller tell the cases apart.
    const DesktopOperationFailure failure(SpaceKitError::enumerationFailed());
    EXPECT_EQ(failure.description(), SpaceKitError::enumerationFailed().description());
    ASSERT_NE(failure.snapshotError(), nullptr);
    EXPECT_EQ(failure.reorderError(), nullptr);
}

TEST(DesktopOperationErrorTest, ReadsDesktopNumbersOnlyFromExactTitles)
{
    // The title must be "Desktop", one space, an optional sign and ASCII digits up to the end.
    // "Desktop +4" gives 4 and "Desktop -2" gives -2, while a second space, a trailing one, a
    // digit from another script or 99999999999, too large for an int, gives no number.
    const std::pair<const char *, std::optional<int>> cases[] = {
        {"Desktop 3", 3},       {"Desktop +4", 4},      {"Desktop -2", -2},   {"Desktop 12", 12},
        {"Desktop ", {}},       {"Desktop", {}},        {"Desktop  3", {}},   {"Desktop 3 ", {}},
        {"desktop 3", {}},      {"Desktop 3a", {}},     {"Desktop +", {}},    {"Desktop 99999999999", {}},
        {"Main Desktop 3", {}}, {"Desktop ٣", {}},
    };
    for (const auto &[title, number] : cases) {
        SCOPED_TRACE(title);
        EXPECT_EQ(SpacesBarButton({QString::fromUtf8(title), {}}).desktopNumber(), number);
    }
}
