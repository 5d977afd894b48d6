#include "Journey.h"

#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace vorlune::test;

namespace {

// Where the pointer and the keyboard go around Vorlune's floating windows: the
// name card, the voice panel.
class InputJourney : public Journey {
protected:
    // The colour on screen at `point`, as 0xRRGGBB.
    unsigned long pixel(QPoint point) const
    {
        Display *display = desktop.display();
        XImage *image = XGetImage(display, DefaultRootWindow(display), point.x(), point.y(), 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return 0;
        const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return value;
    }
};

} // namespace

TEST_F(InputJourney, ATrayClickJustAfterASwitchOpensTheMenu)
{
    // The click comes while the card shows, however slowly a busy machine finds it.
    ASSERT_TRUE(setDesktops(4, 0));
    ASSERT_TRUE(startWithTheLongestNameCard());
    // A Vorlune window with the focus on the first desktop: each switch away takes
    // the focus from it while the user clicks.
    const auto settings = openSettings();
    ASSERT_TRUE(settings) << "the settings window did not open";
    ASSERT_TRUE(waitFor([&] { return activeWindow() == settings; })) << "the settings window did not take the focus";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(switchTo(round % 2 == 0 ? 3 : 0));
        ASSERT_TRUE(waitFor([&] { return overlay(nameCardTitle).has_value(); })) << "no name card after the switch";
        // The user clicks while the card is still on screen.
        QThread::msleep(300);
        ASSERT_TRUE(openTrayMenu());
        ASSERT_TRUE(closeMenu());
    }
}

TEST_F(InputJourney, EscapeClosesAListeningVoicePanelAndTheFocusStaysWithTheUsersWindow)
{
    ASSERT_TRUE(startOnDesktops(3, 0));
    const auto typing = windowOn(0, "Typing here");
    output({"xdotool", "windowactivate", "--sync", typing->hexId()});
    ASSERT_TRUE(waitFor([&] { return activeWindow() == typing->id(); }));

    // The shortcut may not be taken yet just after the start: press it again until the panel shows.
    const bool shown = repeatUntil([&] { key("ctrl+alt+space"); }, [&] { return overlay(voiceTitle).has_value(); });
    ASSERT_TRUE(shown) << "the voice shortcut showed no panel";
    key("Escape");
    EXPECT_TRUE(waitFor([&] { return !overlay(voiceTitle).has_value(); })) << "Escape did not close the voice panel";
    EXPECT_EQ(activeWindow(), typing->id());
}

TEST_F(InputJourney, WithoutACompositorTheNameCardShowsWhatIsBehindItsCorners)
{
    ASSERT_TRUE(setDesktops(3, 0));
    Display *display = desktop.display();
    ASSERT_EQ(XGetSelectionOwner(display, XInternAtom(display, "_NET_WM_CM_S0", False)), None)
        << "a compositor runs on the test desktop";
    // A window of one colour behind where the card shows, on the desktop switched to.
    TestWindow::Options options;
    options.geometry = QRect(100, 100, 1080, 600);
    options.colour = 0xCC3322;
    const auto behind = windowOn(1, options);
    ASSERT_TRUE(startWithTheLongestNameCard());
    ASSERT_TRUE(switchTo(1));
    std::optional<quint32> card;
    ASSERT_TRUE(waitFor([&] { return (card = overlay(nameCardTitle)).has_value(); })) << "no name card";
    const QRect frame = windowGeometry(*card);
    ASSERT_TRUE(frame.isValid());
    // Its middle shows the card once painted; every corner of the card's window
    // shows the window behind.
    EXPECT_TRUE(waitFor([&] { return pixel(frame.center()) != 0xCC3322ul; })) << "the card is not drawn";
    for (const QPoint corner : {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()}) {
        const QPoint inside = corner + QPoint(corner.x() == frame.left() ? 1 : -1, corner.y() == frame.top() ? 1 : -1);
        EXPECT_EQ(pixel(inside), 0xCC3322ul) << "at " << inside.x() << "," << inside.y();
    }
}
