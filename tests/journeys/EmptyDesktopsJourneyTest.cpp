#include "Journey.h"

#include "support/TestWindow.h"

#include <QThread>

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
        // user clicks again, on the confirmation once it asks, else on the chip (which
        // the Board shows behind the confirmation too).
        bool deleted = false;
        for (int attempt = 0; attempt < 4 && !deleted; ++attempt) {
            std::optional<ScreenItem> confirmation, offer;
            waitFor([&] {
                confirmation.reset();
                offer.reset();
                for (const ScreenItem &item : screenItems()) {
                    if (item.role == "push button" && item.name.startsWith(confirm))
                        confirmation = item;
                    else if (item.name.startsWith(chip))
                        offer = item;
                }
                return confirmation || offer;
            });
            if (confirmation) {
                clickAt(confirmation->rect.center() + windowDrift(confirmation->rect.center()));
                deleted = waitFor([&] { return numberOfDesktops() == remaining; }, 20'000);
            } else if (offer) {
                clickAt(offer->rect.center() + windowDrift(offer->rect.center()));
                waitForItemNamed(confirm, "push button");
            }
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

// The names pagers show stay the window manager's own, by place, with never a
// blank among them, while Vorlune runs and once it has quit; where the window
// manager names no desktop (xfwm4) there are none.
TEST_F(EmptyDesktopsJourney, DeletingTheEmptyDesktopsRemovesExactlyThoseWithoutWindowsAndLeavesNoBlankName)
{
    ASSERT_TRUE(setDesktops(5, 0));
    showOwnNames(5);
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

    const std::optional<QByteArray> names = ownNamesBytes(3);
    EXPECT_TRUE(waitFor([&] { return rawNamesOfDesktops() == names; }))
        << printable(rawNamesOfDesktops()) << " instead of " << printable(names);
    QThread::sleep(2); // once everything has settled
    EXPECT_EQ(printable(rawNamesOfDesktops()), printable(names));
    ASSERT_TRUE(stopVorlune());
    EXPECT_TRUE(waitFor([&] { return rawNamesOfDesktops() == names; }))
        << "after quitting: " << printable(rawNamesOfDesktops()) << " instead of " << printable(names);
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

// A window that comes onto an empty desktop while the Board is open (a program
// started from elsewhere, mapped there without focus) takes it off the empty ones
// at once; one that comes while the prompt asks keeps its desktop, and the user is
// told which desktop was kept.
TEST_F(EmptyDesktopsJourney, ADesktopThatGainsAWindowWhileTheBoardIsOpenOrThePromptAsksIsKept)
{
    ASSERT_TRUE(setDesktops(3, 0));
    const auto first = windowOn(0);
    const auto third = windowOn(2);
    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(waitFor([&] { return desktopUuids().size() == 3; })) << "the desktops were given no identities";
    const QStringList before = desktopUuids();
    const QString chip = QStringLiteral("Delete 1 Empty Desktop");
    const auto mappedOnDesktop2 = [&](const QByteArray &title) {
        TestWindow::Options options;
        options.title = title;
        options.desktop = 1;
        auto window = std::make_unique<TestWindow>(desktop.display(), options);
        // Never shown, it is not waited for as shown: only until the window manager lists it.
        EXPECT_TRUE(waitFor([&] {
            return OutsideProgram::listedWindows(desktop.display(), "vorlune-test").contains(window->id());
        })) << "the window was not managed";
        EXPECT_EQ(windowDesktop(window->id()), 1u) << "the window is not on desktop 2";
        return window;
    };

    ASSERT_TRUE(openBoard());
    ASSERT_TRUE(waitForItemNamed(chip, {}, 30'000)) << "desktop 2 is not offered as empty";
    {
        const auto came = mappedOnDesktop2("Came while the Board was open");
        EXPECT_TRUE(waitFor([&] { return !waitForItemNamed(chip, {}, 1'000); }, 20'000))
            << "the Board still offers desktop 2 as empty";
        EXPECT_TRUE(waitForItemNamed(QStringLiteral("Apps on Desktop 2: VorluneTest"), {}, 20'000))
            << "desktop 2's tile does not list its window";
    }
    // Gone again: desktop 2 is offered once more.
    ASSERT_TRUE(waitForItemNamed(chip, {}, 20'000)) << "the Board did not follow the window that went";

    // The prompt asks; meanwhile a window comes onto desktop 2; the user confirms.
    ASSERT_TRUE(clickItem(chip));
    ASSERT_TRUE(waitForItemNamed(QStringLiteral("Delete"), "push button", 20'000)) << "no prompt";
    const auto late = mappedOnDesktop2("Came while the prompt asked");
    ASSERT_TRUE(clickItem(QStringLiteral("Delete"), "push button"));
    EXPECT_TRUE(waitForText(QStringLiteral("“Desktop 2” was kept: it has a window now."), 30'000))
        << "the user was not told that desktop 2 was kept";
    EXPECT_EQ(numberOfDesktops(), 3u);
    EXPECT_EQ(desktopUuids(), before);
    EXPECT_EQ(windowDesktop(late->id()), 1u) << "the window left its desktop";
    EXPECT_EQ(windowDesktop(third->id()), 2u);
}
