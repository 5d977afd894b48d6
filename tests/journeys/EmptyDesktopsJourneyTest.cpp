#include "Journey.h"

#include "support/TestWindow.h"

#include <iostream>

using namespace vorlune::test;

namespace {

using EmptyDesktopsJourney = Journey;

} // namespace

TEST_F(EmptyDesktopsJourney, DeletingTheEmptyDesktopsRemovesExactlyThoseWithoutWindows)
{
    ASSERT_TRUE(setDesktops(5, 0));
    const auto first = windowOn(0);
    const auto third = windowOn(2);
    const auto fifth = windowOn(4);
    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(waitFor([&] { return desktopUuids().size() == 5; })) << "the desktops were given no identities";
    const QStringList before = desktopUuids();

    key("alt+1");
    ASSERT_TRUE(waitForItemNamed("Delete 2 Empty Desktops", {}, 30'000))
        << "the Board offers no deletion of the two empty desktops";
    // A click that lands while the window manager still places a window is lost: the
    // user clicks again, on the chip or on the confirmation, whichever is showing.
    bool deleted = false;
    for (int attempt = 0; attempt < 4 && !deleted; ++attempt) {
        if (waitForItemNamed("Delete 2 Desktops", "push button", 5'000))
            clickItem("Delete 2 Desktops", "push button");
        else if (waitForItemNamed("Delete 2 Empty Desktops", {}, 1'000))
            clickItem("Delete 2 Empty Desktops");
        deleted = waitFor([&] { return numberOfDesktops() == 3u; }, 20'000);
    }
    if (!deleted) {
        for (const ScreenItem &item : screenItems())
            std::cerr << "SHOWN " << item.role.toStdString() << " | " << item.name.toStdString() << "\n";
    }
    ASSERT_TRUE(deleted) << "the empty desktops were not deleted";

    // The desktops with windows stay, in order, each with its window and identity.
    EXPECT_TRUE(waitFor([&] { return desktopUuids() == QStringList{before[0], before[2], before[4]}; }))
        << desktopUuids().join(", ").toStdString();
    EXPECT_EQ(windowDesktop(first->id()), 0u);
    EXPECT_EQ(windowDesktop(third->id()), 1u);
    EXPECT_EQ(windowDesktop(fifth->id()), 2u);
}
