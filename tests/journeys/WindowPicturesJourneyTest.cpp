#include "Journey.h"

#include "support/TestWindow.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <iostream>

// Xlib last: its macros clash with names in Qt's headers.
#include "OutsideProgram.h"

using namespace vorlune::test;

namespace {

// Window pictures on the Board: windows of other desktops are hidden, so their
// pictures are those Vorlune took while the user was there.
class WindowPicturesJourney : public Journey {
protected:
    testing::AssertionResult startWithPictures() { return startWithPreferences(R"({"grid.windowPreviews": true})"); }

    std::unique_ptr<TestWindow> windowOn(quint32 index, unsigned long colour, const QByteArray &title)
    {
        TestWindow::Options options;
        options.geometry = QRect(80, 80, 480, 300);
        options.colour = colour;
        options.title = title;
        return Journey::windowOn(index, options);
    }

    bool picturesTurnedOn() const
    {
        const QJsonObject stored = preferences();
        return stored.value("grid.windowPreviews").toBool()
            || stored.value("grid").toObject().value("windowPreviews").toBool();
    }

    bool boardShowsPictures(const QStringList &names)
    {
        if (!openBoard())
            return false;
        bool all = true;
        for (const QString &name : names)
            all = all && waitForItemNamed(QStringLiteral("Windows of ") + name, {}, 8'000).has_value();
        closeBoard();
        return all;
    }

    // Opens the Board, says which of the tiles' pictures named `names` it shows, and closes it.
    QStringList boardShows(const QStringList &names)
    {
        if (!openBoard())
            return {QStringLiteral("(no Board)")};
        QStringList shown;
        for (const QString &name : names) {
            if (waitForItemNamed(name, {}, 8'000))
                shown.append(name);
        }
        closeBoard();
        return shown;
    }

    // Closes the Board with Escape and waits until it has gone, since the shortcut
    // that opens it next would close a Board still there. The Board may not hold the
    // keyboard yet on a busy machine: Escape again until it goes.
    void closeBoard()
    {
        const bool closed = waitFor(
            [&] {
                key("Escape");
                return waitForNoWindow(QStringLiteral("Vorlune Board"), 5'000);
            },
            30'000);
        EXPECT_TRUE(closed) << "Escape did not close the Board";
    }
};

} // namespace

TEST_F(WindowPicturesJourney, TheBoardShowsPicturesOfTheWindowsOfTwoVisitedDesktops)
{
    ASSERT_TRUE(setDesktops(3, 0));
    ASSERT_TRUE(startWithPictures());
    const auto blue = windowOn(0, 0x2266DD, "Blue notes");
    const auto green = windowOn(1, 0x22AA44, "Green notes");

    // The user visits both desktops, then opens the Board. A desktop only passed
    // through is not pictured, and a busy machine may take Vorlune a while to see
    // the switch: the user visits again, staying longer each time, until it shows.
    bool shown = false;
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
        ASSERT_TRUE(switchTo(1));
        QThread::msleep(1000 * (attempt + 1));
        ASSERT_TRUE(switchTo(0));
        shown = boardShowsPictures({"Desktop 1", "Desktop 2"});
    }
    if (!shown) {
        for (const ScreenItem &item : screenItems())
            std::cerr << "SHOWN " << item.role.toStdString() << " | " << item.name.toStdString() << "\n";
    }
    EXPECT_TRUE(shown) << "the Board shows no pictures of the two desktops' windows";

    // The desktop never visited with a window has none; the other tiles say what they show.
    ASSERT_TRUE(openBoard());
    EXPECT_TRUE(waitForItemNamed("Icon of Desktop 3", {}, 10'000));
    key("Escape");
}

// The Board, closed while windows come, move to another desktop and go, shows
// each desktop with the applications it holds when it opens again (pictures off,
// so that a tile shows its applications, not a picture taken on the way).
TEST_F(WindowPicturesJourney, TheBoardFollowsWindowsThatComeMoveAndGoWhileItIsClosed)
{
    ASSERT_TRUE(startOnDesktops(3, 0));
    const QStringList empty{"Icon of Desktop 2", "Icon of Desktop 3"};
    ASSERT_EQ(boardShows(empty), empty);

    auto window = windowOn(1, 0x2266DD, "Blue notes");
    const QStringList onSecond{"Apps on Desktop 2", "Icon of Desktop 3"};
    EXPECT_EQ(boardShows(onSecond), onSecond) << "the new window's desktop";

    ASSERT_EQ(output({"wmctrl", "-i", "-r", window->hexId(), "-t", "2"}), QByteArray());
    ASSERT_TRUE(waitFor([&] { return windowDesktop(window->id()) == 2u; }));
    const QStringList onThird{"Icon of Desktop 2", "Apps on Desktop 3"};
    EXPECT_EQ(boardShows(onThird), onThird) << "the desktop the window moved to";

    window.reset();
    EXPECT_EQ(boardShows(empty), empty) << "the desktop of the closed window";
}

TEST_F(WindowPicturesJourney, WithPicturesOffTheBoardOffersToTurnThemOnAndShowsAppIcons)
{
    ASSERT_TRUE(startOnDesktops(2, 0));
    const auto shown = windowOn(0, 0x22AA44, "Green notes");
    const auto window = windowOn(1, 0x2266DD, "Blue notes");
    ASSERT_TRUE(openBoard());
    ASSERT_TRUE(waitForItemNamed("Show what is on each desktop.", {}, 15'000));
    EXPECT_TRUE(waitForItemNamed("Apps on Desktop 2", {}, 10'000));
    ASSERT_TRUE(clickItem("Turn on previews"));
    EXPECT_TRUE(waitFor([&] { return picturesTurnedOn(); }));
    EXPECT_TRUE(waitFor([&] { return !showsText("Show what is on each desktop."); }));
    // What is on screen is pictured at once; the banner says when the others will be.
    EXPECT_TRUE(waitForItemNamed("Windows of Desktop 1", {}, 10'000)) << "the shown desktop was not pictured";
    EXPECT_TRUE(waitForText("Other desktops get their pictures as you visit them.")) << "the banner does not say";
    EXPECT_TRUE(waitForItemNamed("Apps on Desktop 2", {}, 10'000));
    key("Escape");
}

// Other programs' windows may hold far more than the Board shows: a terminal sets
// its title from what runs in it, and a class or an icon list may be of any size,
// or claim more than it holds.
TEST_F(WindowPicturesJourney, WindowsWithHugeTitlesClassesAndIconsLeaveStartAndTheBoardAtHand)
{
    // fluxbox, the tray host there, stays busy with such windows itself (even with
    // 64 KB titles and no large icon) while Vorlune waits idle, and docks no icon.
    if (windowManager() == "fluxbox")
        GTEST_SKIP() << "fluxbox itself is held up by windows with huge titles and classes";
    ASSERT_TRUE(setDesktops(2, 0));
    // A megabyte of three-byte characters: a read cut anywhere may split one.
    const QByteArray title = QByteArray("\xE2\x82\xAC").repeated(350'000);
    const QByteArray hugeClass = QByteArray(30 * 1024, 'h') + '\0' + QByteArray(30 * 1024, 'H') + '\0';
    const QByteArray plainClass("huge-titles\0HugeTitles", 23);
    // Icon lists as 32-bit values, handed to Xlib as longs: one claiming 4096 × 4096
    // but holding a few values; one of an ordinary size after one larger than shown.
    const auto iconList = [](const QList<quint32> &values) {
        QByteArray bytes;
        for (const quint32 value : values) {
            const long item = long(value);
            bytes.append(reinterpret_cast<const char *>(&item), sizeof item);
        }
        return bytes;
    };
    QList<quint32> claiming{4096, 4096};
    claiming.resize(1002, 0xFF2266DDu);
    QList<quint32> afterHuge{1500, 1500};
    afterHuge.resize(2 + 1500 * 1500, 0xFF2266DDu);
    afterHuge << 32 << 32;
    afterHuge.resize(afterHuge.size() + 32 * 32, 0xFFDD6622u);
    std::vector<std::unique_ptr<TestWindow>> windows;
    for (int i = 0; i < 20; ++i) {
        TestWindow::Options options;
        options.geometry = QRect(40 + 20 * i, 40 + 10 * i, 300, 200);
        options.title = "Terminal";
        options.wmClass = i % 2 ? hugeClass : plainClass;
        // The window manager's frames and the tray host's taskbar would lay out every
        // title whole, each time anything changes: that is theirs, not Vorlune's.
        options.titleShownElsewhere = false;
        windows.push_back(std::make_unique<TestWindow>(desktop.display(), options));
        if (i < 4)
            windows.back()->setRawProperty("_NET_WM_ICON", "CARDINAL", 32, iconList(i % 2 ? afterHuge : claiming));
    }
    for (qsizetype i = 0; i < qsizetype(windows.size()); ++i) {
        ASSERT_TRUE(windows[size_t(i)]->waitUntilManaged()) << "window " << i << " was not managed";
        if (i % 2)
            run({"wmctrl", "-i", "-r", windows[size_t(i)]->hexId(), "-t", "1"});
    }
    // Then what runs in each sets its title.
    for (const auto &window : windows) {
        window->setRawProperty("_NET_WM_NAME", "UTF8_STRING", 8, title);
        window->setRawProperty("WM_NAME", "STRING", 8, title);
    }

    ASSERT_TRUE(startVorlune());
    QThread::msleep(1000);
    key("alt+1");
    EXPECT_TRUE(waitFor([&] { return !vorluneWindows("Vorlune Board").isEmpty(); }, 20'000))
        << "the Board did not open";
    ASSERT_TRUE(waitForItemNamed("Vorlune Board"));
    const auto apps = waitForItemNamed("Apps on Desktop 2", {}, 20'000);
    ASSERT_TRUE(apps) << "desktop 2's tile does not list its windows";
    EXPECT_FALSE(apps->name.contains(QChar::ReplacementCharacter));
    closeBoard();
    ASSERT_TRUE(openTrayMenu());
    ASSERT_TRUE(closeMenu());
    ASSERT_TRUE(stopVorlune());
}

// xterm's icon comes from its desktop entry (mini.xterm in the icon theme): it
// shows whatever the pictures setting, and two xterms are one application.
TEST_F(WindowPicturesJourney, WithPicturesOffAnApplicationShowsItsIconOnce)
{
    ASSERT_TRUE(setDesktops(2, 1));
    OutsideProgram one(QStringLiteral("xterm"), {QStringLiteral("-geometry"), QStringLiteral("60x12+40+40")});
    OutsideProgram two(QStringLiteral("xterm"), {QStringLiteral("-geometry"), QStringLiteral("60x12+300+200")});
    ASSERT_TRUE(one.isRunning() && two.isRunning()) << "xterm is not installed";
    ASSERT_TRUE(waitFor([&] { return OutsideProgram::listedWindows(desktop.display(), "xterm").size() == 2; }))
        << "the xterms were not managed";
    ASSERT_TRUE(switchTo(0));
    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(openBoard());
    ASSERT_TRUE(waitForItemNamed("Show what is on each desktop.", {}, 15'000)) << "pictures are not off";
    const auto apps = waitForItemNamed("Apps on Desktop 2", {}, 10'000);
    ASSERT_TRUE(apps);
    EXPECT_EQ(apps->name, QStringLiteral("Apps on Desktop 2: XTerm"));

    // The icon's orange and blue, not a grey letter square, in the tile's picture.
    const auto iconColours = [&] {
        Display *display = desktop.display();
        XImage *image = XGetImage(display, DefaultRootWindow(display), apps->rect.x(), apps->rect.y(),
                                  unsigned(apps->rect.width()), unsigned(apps->rect.height()), AllPlanes, ZPixmap);
        if (!image)
            return false;
        bool orange = false, blue = false;
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                const int r = int((pixel >> 16) & 0xFF), g = int((pixel >> 8) & 0xFF), b = int(pixel & 0xFF);
                orange = orange || (r > 200 && g > 50 && g < 150 && b < 60);
                blue = blue || (b > 180 && r < 60 && g < 60);
            }
        }
        XDestroyImage(image);
        return orange && blue;
    };
    EXPECT_TRUE(waitFor(iconColours)) << "xterm's tile shows no icon of its own";
    key("Escape");
}
