/*
 * Checks where MenuBarPlacement puts the item for a screen width, and that seeding writes this
 * position to the settings only when nothing is stored there.
 */
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/tray/MenuBarPlacement.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace vorlune::app;

TEST(MenuBarPlacementTest, ThePositionIsAShareOfTheScreenWidth)
{
    // The share is about 0.68: 1440 x 0.68 = 979.2, which gives 979. Zero, a negative width and
    // NAN give 1175, the same as a width of 1728.
    const QList<std::pair<double, int>> cases = {
        {1440, 979}, {1512, 1028}, {1728, 1175}, {0, 1175}, {-5, 1175}, {NAN, 1175}};
    for (const auto &[width, position] : cases)
        EXPECT_EQ(MenuBarPlacement::preferredPosition(width), position) << width;
}

TEST(MenuBarPlacementTest, SeedingStoresOnceAndNeverOverwritesAnyStoredValue)
{
    QTemporaryDir dir;
    AppSettings settings(dir.filePath(QStringLiteral("p.json")));
    MenuBarPlacement::seedItemPosition(settings, 1728.0);
    EXPECT_EQ(settings.value(MenuBarPlacement::preferredPositionKey).toLongLong(), 1175);
    settings.setValue(MenuBarPlacement::preferredPositionKey, 812);
    MenuBarPlacement::seedItemPosition(settings, 1440.0);
    EXPECT_EQ(settings.value(MenuBarPlacement::preferredPositionKey).toLongLong(), 812);

    AppSettings other(dir.filePath(QStringLiteral("q.json")));
    // A stored value counts even when it is a text and not a position.
    other.setValue(MenuBarPlacement::preferredPositionKey, QStringLiteral("left"));
    MenuBarPlacement::seedItemPosition(other, 1440.0);
    EXPECT_EQ(other.value(MenuBarPlacement::preferredPositionKey).toString(), QStringLiteral("left"));

    AppSettings noScreen(dir.filePath(QStringLiteral("r.json")));
    // Without a screen the fallback 1175 is stored.
    MenuBarPlacement::seedItemPosition(noScreen, std::nullopt);
    EXPECT_EQ(noScreen.value(MenuBarPlacement::preferredPositionKey).toLongLong(), 1175);
}
