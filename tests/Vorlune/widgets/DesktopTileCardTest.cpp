/*
 * Feeds a tile card different looks and checks what it reports, how large its cell is, how often
 * it draws itself and what a screen reader is offered. The picture's accessible name tells which
 * kind of picture was chosen. Drawing is forced with grab(), which works without showing the card,
 * and renders() then tells whether that drew the look anew or reused it.
 */
#include "Vorlune/widgets/DesktopTileCard.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::app;

namespace {

// Gives distinct ids from 100 upwards and names from App1, so an expected text shows both which
// apps were named and their order.
QList<AppBadge> apps(int count)
{
    QList<AppBadge> list;
    for (int i = 0; i < count; ++i)
        list.append(AppBadge{100 + i, QStringLiteral("App%1").arg(i + 1), {}});
    return list;
}

// The number 2 is what becomes "Desktop 2" in the expected names. An absent preview differs from a
// present but empty one, and both are tested.
TileLook lookOf(std::optional<DesktopPreview> preview)
{
    TileLook look;
    look.desktop.key = QStringLiteral("key");
    look.desktop.userNumber = 2;
    look.preview = std::move(preview);
    return look;
}

} // namespace

TEST(DesktopTileCardTest, TheNamesLineShowsThreeNamesAndCountsTheOthers)
{
    const struct {
        int count;
        const char *text;
    } cases[] = {
        {0, ""}, {2, "App1, App2"}, {3, "App1, App2, App3"}, {4, "App1, App2, App3 +1"}, {5, "App1, App2, App3 +2"},
    };
    // Three names fit without a count. From the fourth on the rest is counted: five apps give
    // three names and 5 - 3 = 2, shown as "+2".
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(DesktopTileCard::appNamesText(apps(c.count)), QString::fromUtf8(c.text));
    }
}

TEST(DesktopTileCardTest, ThePictureShowsTheWindowsElseTheAppsElseTheDesktopsIcon)
{
    DesktopTileCard card;
    card.setLook(lookOf(std::nullopt));
    EXPECT_EQ(card.pictureItem()->accessibleName(), QStringLiteral("Icon of Desktop 2"));

    DesktopPreview preview;
    card.setLook(lookOf(preview));
    EXPECT_EQ(card.pictureItem()->accessibleName(), QStringLiteral("Icon of Desktop 2")); // no windows

    // Apps alone switch the picture from the icon to the app list, and the thumbnail added below
    // then wins over the apps, which are still set.
    preview.apps = apps(5);
    preview.windowCount = 6;
    card.setLook(lookOf(preview));
    EXPECT_EQ(card.pictureItem()->accessibleName(), QStringLiteral("Apps on Desktop 2: App1, App2, App3 +2"));

    preview.thumbnail = QImage(176, 110, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size has undefined pixels until it is filled.
    preview.thumbnail.fill(Qt::blue);
    card.setLook(lookOf(preview));
    EXPECT_EQ(card.pictureItem()->accessibleName(), QStringLiteral("Windows of Desktop 2"));
    // The picture's rectangle can have fractional edges, while a widget's geometry is whole
    // pixels, so it is the smallest whole rectangle around it.
    EXPECT_EQ(card.pictureItem()->geometry(), card.pictureRect().toAlignedRect());

    // Drawn, the picture is the thumbnail.
    card.resize(DesktopTileCard::cellSize(196, 18, 28, false, true).toSize());
    const QImage drawn = card.grab().toImage();
    const QPoint middle = card.pictureRect().center().toPoint();
    // The mask drops the alpha byte and leaves the colour, which is pure blue as in the thumbnail.
    EXPECT_EQ(drawn.pixel(middle) & 0xFFFFFF, 0x0000FFu);
}

TEST(DesktopTileCardTest, TheNamesLineTakesARowOfItsOwn)
{
    const QSizeF without = DesktopTileCard::cellSize(196, 18, 28, false, false);
    const QSizeF with = DesktopTileCard::cellSize(196, 18, 28, false, true);
    EXPECT_GT(with.height(), without.height());
    // The third argument goes into the height one for one: 44 - 28 = 16.
    EXPECT_EQ(DesktopTileCard::cellSize(196, 18, 44, false, false).height() - without.height(), 16);
}

TEST(DesktopTileCardTest, TheLookIsDrawnOnceAndOnlyAChangeOfWhatItShowsDrawsItAgain)
{
    DesktopTileCard card;
    card.resize(DesktopTileCard::cellSize(196, 18, 28, false, true).toSize());
    TileLook look = lookOf(std::nullopt);
    look.number = 1;
    card.setLook(look);
    card.grab();
    card.grab();
    // The second grab reuses the first drawing.
    EXPECT_EQ(card.renders(), 1);

    // Faded, faint or renumbered as the query narrows the tiles: copied, not drawn.
    card.setFade(0.5);
    look.faint = true;
    look.number = 4;
    card.setLook(look);
    card.grab();
    EXPECT_EQ(card.renders(), 1);

    look.selected = true;
    card.setLook(look);
    card.grab();
    // The selection is part of the drawn look, so the stored drawing no longer fits. A change of
    // size below has the same effect and brings the count to 3.
    EXPECT_EQ(card.renders(), 2);
    card.resize(card.size() + QSize(0, 10));
    card.grab();
    EXPECT_EQ(card.renders(), 3);
}

// To a screen reader a tile that switches is an item of the list of desktops, named
// after its desktop, whose first action does what a click does; a tile that only
// shows (the lifted copy of a dragged tile, the preview in Settings) offers nothing.
TEST(DesktopTileCardTest, AScreenReaderPressesATileThatSwitchesAndFindsNothingToDoOnOneThatOnlyShows)
{
    DesktopTileCard card;
    card.setLook(lookOf(std::nullopt));
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&card);
    ASSERT_TRUE(face && face->actionInterface());
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Desktop 2"));
    EXPECT_EQ(face->role(), QAccessible::Client);
    // No click handler is set yet, so there is no action to offer.
    EXPECT_TRUE(face->actionInterface()->actionNames().isEmpty());

    int clicks = 0;
    card.onClick = [&clicks] { ++clicks; };
    // Setting the handler is enough: the interface fetched earlier reports the new role, so the
    // role must be worked out when asked.
    EXPECT_EQ(face->role(), QAccessible::ListItem);
    ASSERT_EQ(face->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Lets a press that was queued rather than run at once arrive before the clicks are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1);
}
