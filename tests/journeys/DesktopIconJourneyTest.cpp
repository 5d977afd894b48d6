#include "Journey.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include <X11/Xutil.h>

using namespace vorlune::test;

namespace {

class DesktopIconJourney : public Journey {
protected:
    QJsonObject storedRecord(const QString &key) const
    {
        return QJsonDocument::fromJson(readData("desktops.json"))
            .object()
            .value("desktops")
            .toObject()
            .value(key)
            .toObject();
    }

    // A digest of the tray icon's pixels as the tray shows them; empty while it is not embedded.
    QByteArray trayIconPicture() const
    {
        const auto icon = trayIconWindow();
        if (!icon)
            return {};
        Display *display = desktop.display();
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, *icon, &attributes) || attributes.width <= 0 || attributes.height <= 0)
            return {};
        XImage *image = XGetImage(display, *icon, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                  AllPlanes, ZPixmap);
        if (!image)
            return {};
        QCryptographicHash digest(QCryptographicHash::Sha1);
        for (int y = 0; y < attributes.height; ++y) {
            for (int x = 0; x < attributes.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
                digest.addData(QByteArrayView(reinterpret_cast<const char *>(&pixel), 3));
            }
        }
        XDestroyImage(image);
        return digest.result();
    }

    // The picture once it has held still for a moment: the tray repaints after changes.
    QByteArray settledTrayIconPicture() const
    {
        QByteArray last;
        QByteArray settled;
        waitFor([&] {
            const QByteArray now = trayIconPicture();
            if (!now.isEmpty() && now == last)
                settled = now;
            last = now;
            return !settled.isEmpty();
        });
        return settled;
    }

    // The open menu's item whose text starts with `prefix`, once it shows.
    std::optional<ScreenItem> menuItemStartingWith(const QString &prefix) const
    {
        std::optional<ScreenItem> found;
        waitFor([&] {
            for (const ScreenItem &item : menuChoices())
                if (item.name.startsWith(prefix))
                    found = item;
            return found.has_value();
        });
        return found;
    }

    // How many pixels of `area` on screen show the one colour most of them show,
    // among colours that are not grey: the mark of a desktop drawn in its colour.
    int mostOfOneColour(const QRect &area) const
    {
        Display *display = desktop.display();
        XImage *image = XGetImage(display, DefaultRootWindow(display), area.x(), area.y(), unsigned(area.width()),
                                  unsigned(area.height()), AllPlanes, ZPixmap);
        if (!image)
            return 0;
        QHash<unsigned long, int> counts;
        for (int y = 0; y < area.height(); ++y) {
            for (int x = 0; x < area.width(); ++x) {
                const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
                const int red = int(pixel >> 16), green = int((pixel >> 8) & 0xFF), blue = int(pixel & 0xFF);
                if (std::max({red, green, blue}) - std::min({red, green, blue}) >= 64)
                    ++counts[pixel];
            }
        }
        XDestroyImage(image);
        int most = 0;
        for (const int count : std::as_const(counts))
            most = std::max(most, count);
        return most;
    }

    // A popover of the Board, which the screen reader does not list, is seen by its window.
    bool popoverShown(const QString &title) const
    {
        return waitFor([&] {
            return !output({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}).trimmed().isEmpty();
        });
    }
};

} // namespace

TEST_F(DesktopIconJourney, AnIconChosenForAnUnnamedDesktopOnTheBoardShowsOnTheTrayIcon)
{
    ASSERT_TRUE(startOnDesktops(3, 0));
    const QByteArray numbered = settledTrayIconPicture();
    ASSERT_FALSE(numbered.isEmpty()) << "the tray icon could not be read";

    ASSERT_TRUE(openBoard());
    const auto tile = waitForItem([](const ScreenItem &item) { return item.role == tileRole && item.name == "Desktop 1"; });
    ASSERT_TRUE(tile) << "no tile for Desktop 1";
    clickAt(tile->rect.center(), 3);
    const auto edit = menuItemStartingWith("Icon and Colour");
    ASSERT_TRUE(edit) << "the tile's menu has no Icon and Colour item";
    clickAt(edit->rect.center());
    ASSERT_TRUE(popoverShown("Vorlune desktop editor")) << "Icon and Colour opened no editor";

    // The keyboard alone: the search field has the focus, Down enters the grid, Return picks.
    type("music");
    key("Down Return");
    const QStringList uuids = desktopUuids();
    ASSERT_EQ(uuids.size(), 3);
    ASSERT_TRUE(waitFor([&] { return storedRecord(uuids[0]).value("icon").toString() == "music.note"; }))
        << readData("desktops.json").toStdString();
    EXPECT_EQ(storedRecord(uuids[0]).value("name").toString(), QString()) << "the desktop was given a name";
    key("Escape");
    EXPECT_TRUE(showsText("Desktop 1")) << "the tile lost its label";
    key("Escape");

    // The tray icon shows the symbol at once instead of the number, and again after a restart.
    QByteArray withIcon;
    ASSERT_TRUE(waitFor([&] {
        withIcon = settledTrayIconPicture();
        return !withIcon.isEmpty() && withIcon != numbered;
    })) << "the tray icon did not change";
    ASSERT_TRUE(stopVorlune());
    ASSERT_TRUE(startVorlune());
    // The icon may show its number for a moment while the program starts.
    EXPECT_TRUE(waitFor([&] { return settledTrayIconPicture() == withIcon; })) << "the symbol was not kept";
    // xfwm4 has no names of its own until a client writes some, and with no desktop
    // named Vorlune writes none: the names may be absent, but never blank.
    const QStringList names = desktopNames();
    EXPECT_TRUE(names.isEmpty() || !names.value(0).isEmpty())
        << "the window manager was given a blank name: " << names.join(", ").toStdString();
}

TEST_F(DesktopIconJourney, AForgottenNameAssignedToADesktopBringsItsNoteAlong)
{
    ASSERT_TRUE(setDesktops(3, 0));
    const QString gone = QStringLiteral("forgottendesktop");
    writeData("desktops.json", QJsonDocument(QJsonObject{
                                                 {"schemaVersion", 2},
                                                 {"updatedAt", "2026-12-01T10:00:00Z"},
                                                 {"desktops", QJsonObject{{gone, QJsonObject{{"name", "Groceries"},
                                                                                             {"aliases", QJsonArray{}},
                                                                                             {"isDimmed", false},
                                                                                             {"createdAt", "2026-12-01T10:00:00Z"},
                                                                                             {"icon", "cart"}}}}},
                                             })
                                   .toJson());
    QDir().mkpath(dataPath("Notes/" + gone + ".rtfd"));
    writeData("Notes/" + gone + ".rtfd/index.html",
              "<html><body><p>Buy oat milk and lemons</p></body></html>");
    ASSERT_TRUE(startVorlune());

    ASSERT_TRUE(pickFromTrayMenu({"1 named desktop not currently present"}));
    ASSERT_TRUE(clickItem("Assign to", "push button")) << "no Assign to… button for the forgotten name";
    const auto target = menuItemStartingWith("Desktop 2");
    ASSERT_TRUE(target) << "Desktop 2 is not offered";
    clickAt(target->rect.center());

    const QStringList uuids = desktopUuids();
    ASSERT_EQ(uuids.size(), 3);
    ASSERT_TRUE(waitFor([&] { return storedRecord(uuids[1]).value("name").toString() == "Groceries"; }))
        << readData("desktops.json").toStdString();
    EXPECT_TRUE(storedRecord(gone).isEmpty());
    EXPECT_TRUE(waitFor([&] { return !QDir(dataPath("Notes/" + gone + ".rtfd")).exists(); }))
        << "the note stayed under the forgotten key";

    // On that desktop, its note is the one the name had.
    const QString noteFile = "Notes/" + QString(uuids[1]).replace("-", "%2D") + ".rtfd/index.html";
    EXPECT_TRUE(readData(noteFile).contains("Buy oat milk and lemons")) << noteFile.toStdString();
    // Done with the settings: close their window as a user does, then go to the desktop.
    const auto settings = waitForWindow("Vorlune Settings");
    ASSERT_TRUE(settings);
    run({"wmctrl", "-i", "-c", QStringLiteral("0x%1").arg(*settings, 0, 16)});
    ASSERT_TRUE(waitForNoWindow("Vorlune Settings"));
    ASSERT_TRUE(switchTo(1));
    ASSERT_TRUE(pickFromTrayMenu({"Note for This Desktop"}));
    EXPECT_TRUE(waitForWindow("Groceries")) << "no note window for the desktop";
    EXPECT_TRUE(readData(noteFile).contains("Buy oat milk and lemons")) << "the note was replaced";
}

TEST_F(DesktopIconJourney, TheNameCardShowsTheIconADesktopGetsFromItsName)
{
    ASSERT_TRUE(setDesktops(3, 0));
    ASSERT_TRUE(startWithTheLongestNameCard());
    ASSERT_TRUE(nameFromTrayMenu(3, QStringLiteral("Web design")));
    ASSERT_TRUE(switchTo(2));
    std::optional<quint32> card;
    ASSERT_TRUE(waitFor([&] { return (card = overlay(nameCardTitle)).has_value(); })) << "no name card after the switch";
    // The paintbrush on the colour the name gives, as on the Board's tile: a square
    // of 30 pixels, most of it in that colour; the name alone is white on grey.
    int marked = 0;
    EXPECT_TRUE(waitFor([&] {
        const std::optional<quint32> shown = overlay(nameCardTitle);
        // The row of the name, across the card: the panel around the card is see-through.
        const QRect panel = shown ? windowGeometry(*shown) : QRect();
        marked = shown ? mostOfOneColour(QRect(panel.left(), panel.center().y() - 15, panel.width(), 30)) : marked;
        return marked >= 300;
    })) << "the card shows " << marked << " pixels of the desktop's colour";
}
