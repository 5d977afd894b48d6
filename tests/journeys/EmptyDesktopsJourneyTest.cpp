#include "Journey.h"

#include "support/TestWindow.h"

#include <iostream>

// Xlib last: its macros clash with names in Qt's headers.
#include "OutsideProgram.h"

using namespace vorlune::test;

namespace {

class EmptyDesktopsJourney : public Journey {
protected:
    // Opens the Board and deletes the empty desktops it offers: `count` of them.
    testing::AssertionResult deleteEmptyDesktops(int count, quint32 remaining)
    {
        const QString chip = QStringLiteral("Delete %1 Empty Desktops").arg(count);
        const QString confirm = QStringLiteral("Delete %1 Desktops").arg(count);
        if (auto opened = openBoard(); !opened)
            return opened;
        if (!waitForItemNamed(chip, {}, 30'000))
            return testing::AssertionFailure() << "the Board offers no deletion of " << count << " empty desktops";
        // A click that lands while the window manager still places a window is lost: the
        // user clicks again, on the chip or on the confirmation, whichever is showing.
        bool deleted = false;
        for (int attempt = 0; attempt < 4 && !deleted; ++attempt) {
            if (waitForItemNamed(confirm, "push button", 5'000))
                clickItem(confirm, "push button");
            else if (waitForItemNamed(chip, {}, 1'000))
                clickItem(chip);
            deleted = waitFor([&] { return numberOfDesktops() == remaining; }, 20'000);
        }
        if (!deleted) {
            for (const ScreenItem &item : screenItems())
                std::cerr << "SHOWN " << item.role.toStdString() << " | " << item.name.toStdString() << "\n";
            return testing::AssertionFailure() << "the empty desktops were not deleted";
        }
        return testing::AssertionSuccess();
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

    ASSERT_TRUE(deleteEmptyDesktops(2, 3));

    // The desktops with windows stay, in order, each with its window and identity.
    EXPECT_TRUE(waitFor([&] { return desktopUuids() == QStringList{before[0], before[2], before[4]}; }))
        << desktopUuids().join(", ").toStdString();
    EXPECT_EQ(windowDesktop(first->id()), 0u);
    EXPECT_EQ(windowDesktop(third->id()), 1u);
    EXPECT_EQ(windowDesktop(fifth->id()), 2u);
}

// xlogo, like xeyes, xcalc and programs on other computers, names no process: its
// desktop holds a window all the same and is not offered as empty.
TEST_F(EmptyDesktopsJourney, ADesktopWithAWindowThatNamesNoProcessIsNotDeleted)
{
    ASSERT_TRUE(setDesktops(4, 0));
    const auto first = windowOn(0);
    OutsideProgram xlogo(QStringLiteral("xlogo"), {QStringLiteral("-geometry"), QStringLiteral("240x180+80+80")});
    ASSERT_TRUE(xlogo.isRunning()) << "xlogo (x11-apps) is not installed";
    QList<quint32> logos;
    ASSERT_TRUE(waitFor([&] { return !(logos = OutsideProgram::listedWindows(desktop.display(), "xlogo")).isEmpty(); }))
        << "xlogo's window was not managed";
    const quint32 logo = logos.front();
    ASSERT_FALSE(OutsideProgram::namesItsProcess(desktop.display(), logo)) << "xlogo named its process after all";
    ASSERT_EQ(output({"wmctrl", "-i", "-r", QStringLiteral("0x%1").arg(logo, 0, 16), "-t", "1"}), QByteArray());
    ASSERT_TRUE(waitFor([&] { return windowDesktop(logo) == 1u; })) << "xlogo did not move to desktop 2";
    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(waitFor([&] { return desktopUuids().size() == 4; })) << "the desktops were given no identities";
    const QStringList before = desktopUuids();

    // Desktops 3 and 4 are empty; desktop 2 holds xlogo.
    ASSERT_TRUE(deleteEmptyDesktops(2, 2));
    EXPECT_TRUE(waitFor([&] { return desktopUuids() == QStringList{before[0], before[1]}; }))
        << desktopUuids().join(", ").toStdString();
    EXPECT_EQ(windowDesktop(first->id()), 0u);
    EXPECT_EQ(windowDesktop(logo), 1u) << "xlogo was moved off its desktop";
}
