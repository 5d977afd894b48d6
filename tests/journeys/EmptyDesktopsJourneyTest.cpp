#include "Journey.h"

#include "support/TestWindow.h"

using namespace vorlune::test;

namespace {

class EmptyDesktopsJourney : public Journey {
protected:
    // A window made on the current desktop, then sent to another, as a user does.
    std::unique_ptr<TestWindow> windowOn(quint32 index)
    {
        auto window = std::make_unique<TestWindow>(desktop.display(), TestWindow::Options{});
        EXPECT_TRUE(window->waitUntilManaged());
        output({"wmctrl", "-i", "-r", window->hexId(), "-t", QString::number(index)});
        EXPECT_TRUE(waitFor([&] { return windowDesktop(window->id()) == index; }));
        return window;
    }
};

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
    ASSERT_TRUE(clickItem("Delete 2 Empty Desktops")) << "the Board offers no deletion of the two empty desktops";
    ASSERT_TRUE(clickItem("Delete 2 Desktops", "push button")) << "no confirmation";
    ASSERT_TRUE(waitFor([&] { return numberOfDesktops() == 3u; }, 120'000)) << "the empty desktops were not deleted";

    // The desktops with windows stay, in order, each with its window and identity.
    EXPECT_TRUE(waitFor([&] { return desktopUuids() == QStringList{before[0], before[2], before[4]}; }))
        << desktopUuids().join(", ").toStdString();
    EXPECT_EQ(windowDesktop(first->id()), 0u);
    EXPECT_EQ(windowDesktop(third->id()), 1u);
    EXPECT_EQ(windowDesktop(fifth->id()), 2u);
}
