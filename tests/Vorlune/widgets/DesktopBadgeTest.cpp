/*
 * Compares the cache keys of icons to show that a badge is reused while its text, colour and size
 * agree, and is a different icon once one of them changes.
 */
#include <gtest/gtest.h>

#include "Vorlune/widgets/DesktopBadge.h"
#include "Vorlune/widgets/DesktopTestSupport.h"
#include "core/catalog/DesktopRecord.h"

namespace vorlune::app {
namespace {

Desktop desktopWith(const QString &name, const QString &colour)
{
    return app::test::userDesktop(name, colour);
}

TEST(DesktopBadgeTest, OneIconIsDrawnPerTextColourAndSize)
{
    const Desktop mail = desktopWith(QStringLiteral("Mail"), QStringLiteral("#3366CC"));
    // Equal keys mean shared icon data, not merely similar pixels. Mail and Music share one icon,
    // as both start with M on #3366CC; Code starts with C and gets its own.
    const qint64 drawn = DesktopBadge::icon(mail).cacheKey();
    EXPECT_EQ(DesktopBadge::icon(desktopWith(QStringLiteral("Music"), QStringLiteral("#3366CC"))).cacheKey(), drawn);
    EXPECT_NE(DesktopBadge::icon(desktopWith(QStringLiteral("Mail"), QStringLiteral("#CC6633"))).cacheKey(), drawn);
    EXPECT_NE(DesktopBadge::icon(mail, 32).cacheKey(), drawn);
    EXPECT_NE(DesktopBadge::icon(desktopWith(QStringLiteral("Code"), QStringLiteral("#3366CC"))).cacheKey(), drawn);
    EXPECT_EQ(DesktopBadge::applicationIcon().cacheKey(), DesktopBadge::applicationIcon().cacheKey());
    EXPECT_NE(DesktopBadge::applicationIcon(true).cacheKey(), DesktopBadge::applicationIcon().cacheKey());
}

} // namespace
} // namespace vorlune::app
