/*
 * Checks the layout, hit testing and clicks of the strip of desktop chips without a controller
 * around it. Each test builds a view in one of its two styles, hands it desktops made by a local
 * helper and reads the chip rectangles back, so the expected positions follow from the view's own
 * layout. Clicks are sent to the widget directly, so no window has to be shown.
 */
#include "Vorlune/overlays/DesktopStripView.h"
#include "Vorlune/overlays/StripClick.h"

#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::app;

namespace {

// Id, key and number follow the argument while the space's index is one less: desktop(2) has id 2,
// key S2 and index 1.
Desktop desktop(int number, bool current = false)
{
    const Space space{SpaceId{quint64(number)}, QStringLiteral("S%1").arg(number), SpaceKind::user, number - 1,
                      std::nullopt, std::nullopt};
    return Desktop(QStringLiteral("S%1").arg(number), std::nullopt, space, DisplayId{QStringLiteral("Main")},
                   std::nullopt, current, number);
}

} // namespace

TEST(DesktopStripViewTest, ChipsSitInOneRowInsideThePadding)
{
    DesktopStripView view(DesktopStripView::hoverStyle);
    view.setDesktops({desktop(1, true), desktop(2), desktop(3)});
    const QList<QRectF> chips = view.chipRects();
    ASSERT_EQ(chips.size(), 3);
    EXPECT_DOUBLE_EQ(chips[0].left(), 8);
    EXPECT_DOUBLE_EQ(chips[1].left(), chips[0].right() + DesktopStripView::spacing);
    // Chip edges can be fractional, so the last right edge plus the padding of 8 is rounded up to
    // a whole pixel.
    EXPECT_EQ(view.sizeHint().width(), int(std::ceil(chips[2].right() + 8)));
    EXPECT_EQ(view.desktopAt(chips[1].center())->key, QStringLiteral("S2"));
    // The first chip starts at x 8, so (1, 1) lies in the padding and belongs to no desktop.
    EXPECT_FALSE(view.desktopAt(QPointF(1, 1)));
}

TEST(DesktopStripViewTest, AClickOnAChipPicksItsDesktop)
{
    DesktopStripView view(DesktopStripView::hoverStyle);
    view.setDesktops({desktop(1, true), desktop(2)});
    view.resize(view.sizeHint());
    QStringList picked;
    QObject::connect(&view, &DesktopStripView::picked, [&](const Desktop &d) { picked << d.key; });
    app::test::click(view, view.chipRects()[1].topLeft() + QPointF(1, 1)); // a corner of the chip counts too
    EXPECT_EQ(picked, QStringList{QStringLiteral("S2")});
}

TEST(DesktopStripViewTest, TheDragStripLetsClicksThroughAndNamesAreCut)
{
    DesktopStripView view(DesktopStripView::dragStyle);
    EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents));
    Desktop longName = desktop(1);
    longName.record = DesktopRecord{QString(80, QLatin1Char('W')), {}, std::nullopt, std::nullopt, false, {},
                                    std::nullopt};
    view.setDesktops({longName});
    // The bound comes to 111, far less than 80 wide letters would need uncut.
    EXPECT_LE(view.chipRects()[0].width(), 90 + 2 * 10 + 1);
}
