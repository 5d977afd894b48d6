/*
 * Checks when the tracker takes, keeps and drops pictures of windows, using a fake grabber whose
 * colours stand for window contents. A window is first named to clientsChanged, then shown,
 * hidden, left, resized or destroyed, and the tests read the result from the grabber's holds and
 * from the cache. A hold freezes what a window showed and the picture is made from it, possibly
 * much later, so a colour changed in between tells which moment was kept.
 */
#include "core/spaces/WindowPictureTracker.h"
#include "platform/fake/FakeWindowPictureGrabber.h"

#include <gtest/gtest.h>

using namespace vorlune;
using fake::FakeWindowPictureGrabber;

namespace {

// The tracker comes last because members are built in declaration order and it is given the
// grabber and the cache above it. It is also destroyed first, while both still exist.
struct Tracked {
    FakeWindowPictureGrabber grabber;
    WindowPictureCache cache;
    WindowPictureTracker tracker{grabber, cache};

    // Reads the cache and not the tracker. No value means that no picture is stored, so a bare
    // EXPECT_FALSE on it tests for absence, and even a stored colour of 0 would count as present.
    std::optional<quint32> colour(quint32 window) const
    {
        const auto picture = cache.picture(window);
        return picture ? std::optional(FakeWindowPictureGrabber::colourOf(*picture)) : std::nullopt;
    }
};

} // namespace

TEST(WindowPictureTrackerTest, LeavingADesktopPicturesItsWindowsAsTheyWereLastShown)
{
    Tracked t;
    t.grabber.colours = {{10, 0xAA}, {20, 0xBB}};
    t.tracker.clientsChanged({10, 20}, {10}); // 10 on the desktop shown, 20 on another
    EXPECT_TRUE(t.tracker.isHeld(10));
    EXPECT_FALSE(t.tracker.isHeld(20));
    EXPECT_EQ(t.cache.count(), 0);

    // The user leaves: the window is hidden, and its picture is what it last showed.
    t.tracker.unmapped(10);
    t.grabber.colours[10] = 0xCC; // drawn later, unseen
    EXPECT_EQ(t.colour(10), 0xAAu);
    EXPECT_FALSE(t.tracker.isHeld(10));
    EXPECT_TRUE(t.grabber.held.isEmpty());
}

TEST(WindowPictureTrackerTest, CaptureShownPicturesOnlyTheWindowsShownNow)
{
    Tracked t;
    t.grabber.colours = {{10, 0xAA}, {20, 0xBB}};
    t.tracker.clientsChanged({10, 20}, {10});
    EXPECT_EQ(t.tracker.captureShown(), 1);
    EXPECT_EQ(t.colour(10), 0xAAu);
    EXPECT_FALSE(t.colour(20));

    // The other desktop is shown: its window is held from then on.
    t.tracker.unmapped(10);
    t.tracker.mapped(20);
    EXPECT_EQ(t.tracker.captureShown(), 1);
    EXPECT_EQ(t.colour(20), 0xBBu);
    EXPECT_EQ(t.colour(10), 0xAAu); // the left desktop keeps its picture
}

TEST(WindowPictureTrackerTest, AWindowThatGoesLosesItsPictureSoAReusedIdShowsNothingOld)
{
    Tracked t;
    t.grabber.colours = {{10, 0xAA}};
    t.tracker.clientsChanged({10}, {10});
    t.tracker.unmapped(10);
    ASSERT_TRUE(t.colour(10));

    t.tracker.destroyed(10);
    EXPECT_FALSE(t.colour(10));
    EXPECT_FALSE(t.tracker.isFollowed(10));
    EXPECT_FALSE(t.grabber.followed.contains(10));

    // X11 gives the id to a new window: it starts without a picture.
    t.grabber.colours[10] = 0xDD;
    // Followed but not in the shown list, so nothing is held or pictured yet: a colour found here
    // could only come from the old window.
    t.tracker.clientsChanged({10}, {});
    EXPECT_FALSE(t.colour(10));
}

TEST(WindowPictureTrackerTest, AWindowNoLongerManagedIsForgottenWithItsPicture)
{
    Tracked t;
    t.grabber.colours = {{10, 0xAA}, {20, 0xBB}};
    t.tracker.clientsChanged({10, 20}, {10, 20});
    t.tracker.captureShown();
    ASSERT_EQ(t.cache.count(), 2);
    // The first list is the whole set of managed windows, not an addition: 10 is absent, so its
    // picture, its hold and the following all go, while 20 keeps the picture it had.
    t.tracker.clientsChanged({20}, {20});
    EXPECT_FALSE(t.colour(10));
    EXPECT_EQ(t.colour(20), 0xBBu);
    EXPECT_FALSE(t.grabber.held.contains(10));
    EXPECT_FALSE(t.grabber.followed.contains(10));
}

TEST(WindowPictureTrackerTest, AResizedWindowIsHeldAgainWithItsNewContents)
{
    Tracked t;
    t.grabber.colours = {{10, 0xAA}};
    t.tracker.clientsChanged({10}, {10});
    t.grabber.colours[10] = 0xBB;
    t.grabber.sizes[10] = QSize(800, 600);
    // The hold from clientsChanged still has 0xAA. Without a fresh hold here captureShown would
    // store that old colour.
    t.tracker.resized(10);
    t.tracker.captureShown();
    EXPECT_EQ(t.colour(10), 0xBBu);
    // The 800x600 window is stored as 320x240, a factor of 0.4 on both sides, so the shape is
    // kept.
    EXPECT_EQ(t.cache.picture(10)->size, QSize(320, 240));
}

TEST(WindowPictureTrackerTest, AWindowTheSystemWillNotKeepIsLeftOut)
{
    Tracked t;
    t.grabber.refused = {10};
    // Both lists name 10, yet the grabber's refusal keeps it from being followed, so captureShown
    // below counts 20 alone.
    t.tracker.clientsChanged({10, 20}, {10, 20});
    EXPECT_FALSE(t.tracker.isFollowed(10));
    EXPECT_EQ(t.tracker.captureShown(), 1);
    EXPECT_FALSE(t.colour(10));
    // Unmapping or destroying a window never followed does nothing.
    t.tracker.unmapped(10);
    t.tracker.destroyed(10);
    EXPECT_EQ(t.cache.count(), 1);
}

TEST(WindowPictureTrackerTest, TheCacheStaysWithinItsBudgetAcrossManyDesktops)
{
    FakeWindowPictureGrabber grabber;
    const qsizetype one = FakeWindowPictureGrabber::picture(QSize(1920, 1080), 0).byteCount();
    // Room for exactly 20 pictures of this size. Ten visits of four windows make 40, so the cache
    // is full after the fifth visit and each later one pushes out four, leaving 21 to 40 at the
    // end.
    WindowPictureCache cache(20 * one);
    WindowPictureTracker tracker(grabber, cache);
    QList<quint32> clients;
    for (quint32 window = 1; window <= 40; ++window) {
        clients.append(window);
        grabber.sizes[window] = QSize(1920, 1080);
    }
    tracker.clientsChanged(clients, {});
    // Visit every desktop of four windows in turn.
    for (quint32 first = 1; first <= 40; first += 4) {
        for (quint32 window = first; window < first + 4; ++window)
            tracker.mapped(window);
        for (quint32 window = first; window < first + 4; ++window)
            tracker.unmapped(window);
        EXPECT_LE(cache.byteCount(), cache.budget());
    }
    EXPECT_EQ(cache.count(), 20);
    EXPECT_TRUE(cache.picture(40));  // the latest visits are kept
    EXPECT_FALSE(cache.picture(1));  // the earliest went first
}

TEST(WindowPictureTrackerTest, AWindowLeftIsPicturedOnceTheUserStaysAsItWasLastShown)
{
    Tracked t;
    t.grabber.colours = {{10, 0xAA}, {20, 0xBB}};
    t.tracker.clientsChanged({10, 20}, {10});
    // Marks the window without grabbing, which puts that work off until pictureLeft. The hold has
    // to stay until then, because the window itself may draw something else meanwhile.
    t.tracker.left(10);
    t.tracker.left(20); // never shown: nothing to keep
    EXPECT_EQ(t.grabber.grabs, 0);
    EXPECT_TRUE(t.tracker.isLeft(10));
    EXPECT_FALSE(t.tracker.isLeft(20));
    EXPECT_TRUE(t.grabber.held.contains(10)); // what it showed is kept meanwhile

    t.grabber.colours[10] = 0xCC; // drawn later, unseen
    EXPECT_EQ(t.tracker.pictureLeft(), 1);
    EXPECT_EQ(t.colour(10), 0xAAu);
    EXPECT_FALSE(t.tracker.isHeld(10));
    EXPECT_FALSE(t.tracker.isLeft(10));
    EXPECT_TRUE(t.grabber.held.isEmpty());
    EXPECT_EQ(t.tracker.pictureLeft(), 0);
}

TEST(WindowPictureTrackerTest, DesktopsPassedThroughAreNeverPictured)
{
    Tracked t;
    t.grabber.colours = {{10, 0xAA}, {20, 0xBB}, {30, 0xCC}};
    t.tracker.clientsChanged({10, 20, 30}, {10});
    // Switches one after another: each desktop is shown, then left, then shown again.
    for (int round = 0; round < 5; ++round) {
        for (const quint32 window : {10u, 20u, 30u}) {
            // Being shown again takes a window off the set left, and leaving puts it back, so
            // after five rounds all three are left and still nothing has been grabbed.
            t.tracker.mapped(window);
            t.tracker.left(window);
        }
    }
    t.grabber.colours[10] = 0xDD;
    t.tracker.mapped(10); // the user stays where the windows show it
    EXPECT_EQ(t.grabber.grabs, 0);
    EXPECT_TRUE(t.tracker.isHeld(10));
    EXPECT_FALSE(t.tracker.isLeft(10));

    EXPECT_EQ(t.tracker.pictureLeft(), 2);
    EXPECT_EQ(t.grabber.grabs, 2);
    EXPECT_EQ(t.colour(20), 0xBBu);
    EXPECT_EQ(t.colour(30), 0xCCu);
    EXPECT_FALSE(t.colour(10));
    EXPECT_EQ(t.grabber.held.value(10), 0xDDu); // held afresh when shown again
}

TEST(WindowPictureTrackerTest, WindowsShownTogetherAreHeldInOneGo)
{
    Tracked t;
    t.grabber.colours = {{10, 0xAA}, {20, 0xBB}, {30, 0xCC}};
    t.tracker.clientsChanged({10, 20, 30}, {10});
    t.tracker.left(10);
    t.grabber.colours[10] = 0xDD;
    // 20 is listed twice and 99 was never named to clientsChanged: the batch must come down to 10
    // and 20, with 30 untouched because it is not listed.
    t.tracker.mapped(QList<quint32>{10, 20, 20, 99}); // 99 is not followed
    EXPECT_EQ(t.grabber.holdBatches, 1);
    EXPECT_EQ(t.grabber.held, (QHash<quint32, quint32>{{10, 0xDD}, {20, 0xBB}}));
    EXPECT_TRUE(t.tracker.isHeld(10));
    EXPECT_FALSE(t.tracker.isLeft(10)); // shown again: held afresh
    EXPECT_TRUE(t.tracker.isHeld(20));
    EXPECT_FALSE(t.tracker.isHeld(30));
    EXPECT_EQ(t.grabber.grabs, 0);

    t.tracker.mapped(QList<quint32>{99});
    EXPECT_EQ(t.grabber.holdBatches, 1); // nothing followed: nothing asked
}

TEST(WindowPictureTrackerTest, TheBoardOpeningPicturesTheWindowsLeftAndThoseShown)
{
    Tracked t;
    t.grabber.colours = {{10, 0xAA}, {20, 0xBB}};
    t.tracker.clientsChanged({10, 20}, {10});
    t.tracker.left(10);
    t.tracker.mapped(20);
    // Two pictures are stored but the count is 1: it covers the window shown, 20, and not the one
    // left, 10.
    EXPECT_EQ(t.tracker.captureShown(), 1);
    EXPECT_EQ(t.colour(10), 0xAAu);
    EXPECT_EQ(t.colour(20), 0xBBu);
    EXPECT_FALSE(t.tracker.isLeft(10));
    EXPECT_FALSE(t.grabber.held.contains(10));
}

TEST(WindowPictureTrackerTest, AWindowLeftKeepsWhatItShowedThroughAResizeAndGoesWithItsWindow)
{
    Tracked t;
    t.grabber.colours = {{10, 0xAA}, {20, 0xBB}};
    t.tracker.clientsChanged({10, 20}, {10, 20});
    t.tracker.left(10);
    t.tracker.left(20);
    t.grabber.colours[10] = 0xCC;
    // A window left must not be held again on a resize: its hold has 0xAA, and a new one would
    // take 0xCC, drawn after the user went away.
    t.tracker.resized(10);
    EXPECT_TRUE(t.tracker.isLeft(10));
    t.tracker.destroyed(20);
    EXPECT_FALSE(t.grabber.held.contains(20));
    EXPECT_EQ(t.tracker.pictureLeft(), 1);
    EXPECT_EQ(t.colour(10), 0xAAu);
    EXPECT_FALSE(t.colour(20));
}
