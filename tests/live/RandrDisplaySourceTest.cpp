/*
 * Checks how monitors get their names, identities and numbers. The first three tests feed
 * hand-made EDID blocks and monitor reports to static functions and so need no screen. The last
 * one splits the real screen in two and joins it again, and follows the source's change signal,
 * its screen list and its lookups by number, uuid and point, with Qt's own screen count as a
 * second witness.
 */
#include "platform/x11/RandrDisplaySource.h"

#include "support/SplitScreen.h"
#include "support/WaitUntil.h"

#include <QGuiApplication>
#include <QScreen>
#include <QUuid>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::x11;

namespace {

// Builds a 128-byte block with just a serial byte and a name, the rest zero. Descriptors are 18
// bytes long from byte 54, so the second starts at 72, its tag 0xFC (monitor name) is at 75 and
// its 13 text bytes start at 77. A shorter name ends with a line feed and is padded with spaces:
// DELL U2720Q has 11 characters, so one of each is added.
QByteArray edidNamed(const QByteArray &name, char serial)
{
    QByteArray edid(128, '\0');
    edid[12] = serial;
    const int descriptor = 54 + 18; // the second descriptor
    edid[descriptor + 3] = char(0xFC);
    QByteArray text = name.left(13);
    if (text.size() < 13)
        text.append('\n');
    while (text.size() < 13)
        text.append(' ');
    edid.replace(descriptor + 5, 13, text);
    return edid;
}

} // namespace

// With an EDID the port does not matter: the same block on DP-1 and HDMI-2 gives one uuid, and
// another serial gives another. The five bytes of "short" are too few to be an EDID and count as
// none.
TEST(RandrDisplaySourceTest, MonitorUuidFollowsTheEdidNotThePort)
{
    const QByteArray edid = edidNamed("DELL U2720Q", 1);
    const QString uuid = RandrDisplaySource::uuidFor(edid, "DP-1");
    EXPECT_EQ(uuid, RandrDisplaySource::uuidFor(edid, "HDMI-2"));
    EXPECT_NE(uuid, RandrDisplaySource::uuidFor(edidNamed("DELL U2720Q", 2), "DP-1"));
    EXPECT_EQ(uuid, uuid.toUpper());
    EXPECT_FALSE(QUuid::fromString(uuid).isNull());
    // Without EDID (a virtual screen) the output name decides.
    EXPECT_EQ(RandrDisplaySource::uuidFor({}, "screen"), RandrDisplaySource::uuidFor("short", "screen"));
    EXPECT_NE(RandrDisplaySource::uuidFor({}, "screen"), RandrDisplaySource::uuidFor({}, "VGA-1"));
}

TEST(RandrDisplaySourceTest, MonitorNameComesFromTheEdid)
{
    EXPECT_EQ(RandrDisplaySource::monitorName(edidNamed("DELL U2720Q", 1)), QString("DELL U2720Q"));
    // Cut to 13 letters, the name fills its field with no line feed to end it, and must still be
    // read whole.
    EXPECT_EQ(RandrDisplaySource::monitorName(edidNamed("ABCDEFGHIJKLMNOP", 1)), QString("ABCDEFGHIJKLM"));
    EXPECT_EQ(RandrDisplaySource::monitorName(QByteArray(128, '\0')), std::nullopt);
    // Bytes that look like name tags are not enough: 20 of them are less than a whole block, so
    // there is no name.
    EXPECT_EQ(RandrDisplaySource::monitorName(QByteArray(20, '\xfc')), std::nullopt);
}

TEST(RandrDisplaySourceTest, AMonitorIsNamedAndKnownByItsOutputs)
{
    const QByteArray dell = edidNamed("DELL U2720Q", 1);
    using Report = RandrDisplaySource::MonitorReport;
    struct Row {
        const char *what;
        Report report;
        QString name;
        QString uuid;
        bool builtIn;
    };
    const QRect frame(0, 0, 1920, 1080);
    // The EDID names a monitor the server made itself; a user's monitor keeps its own name even
    // when its output has an EDID, as "left" does. The identity comes from the EDID, else from the
    // first output, else from the monitor's name. One built-in output is enough to make the whole
    // monitor built in, even in second place, as LVDS1 shows.
    const QList<Row> rows{
        {"the server's monitor for an output with EDID", {"DP-1", {"DP-1"}, dell, frame, true, true},
         "DELL U2720Q", RandrDisplaySource::uuidFor(dell, "DP-1"), false},
        {"the server's monitor for a virtual output", {"screen", {"screen"}, {}, frame, true, false}, "screen",
         RandrDisplaySource::uuidFor({}, "screen"), false},
        {"a laptop panel", {"eDP-1", {"eDP-1"}, {}, frame, true, true}, "eDP-1",
         RandrDisplaySource::uuidFor({}, "eDP-1"), true},
        {"a user's half of a screen, with its output", {"left", {"DP-1"}, dell, frame, false, true}, "left",
         RandrDisplaySource::uuidFor(dell, "DP-1"), false},
        {"a user's half of a screen, without output", {"right", {}, {}, frame, false, false}, "right",
         RandrDisplaySource::uuidFor({}, "right"), false},
        {"a display tiled over two outputs", {"DP-1", {"DP-1", "DP-2"}, dell, frame, true, false}, "DELL U2720Q",
         RandrDisplaySource::uuidFor(dell, "DP-1"), false},
        {"a tiled panel with a built-in second output", {"DP-1", {"DP-1", "LVDS1"}, {}, frame, true, false}, "DP-1",
         RandrDisplaySource::uuidFor({}, "DP-1"), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const RandrDisplaySource::Monitor monitor = RandrDisplaySource::monitorFor(row.report);
        EXPECT_EQ(monitor.name, row.name);
        EXPECT_EQ(monitor.uuid, row.uuid);
        EXPECT_EQ(monitor.builtIn, row.builtIn);
        EXPECT_EQ(monitor.frame, frame);
    }
}

TEST(RandrDisplaySourceTest, ASplitScreenIsTwoMonitorsFollowedAsTheyComeAndGo)
{
    RandrDisplaySource source;
    ASSERT_TRUE(source.isConnected());
    const QList<ScreenInfo> whole = source.screens();
    ASSERT_EQ(whole.size(), 1);
    const std::optional<QString> wholeUuid = source.uuidForDisplayNumber(*whole[0].number);
    int changes = 0;
    // Connected before the split, so that its change signal is counted.
    QObject::connect(&source, &RandrDisplaySource::screensChanged, [&] { ++changes; });
    {
        test::SplitScreen split;
        ASSERT_TRUE(split.isSplit());
        ASSERT_TRUE(test::waitUntil([&] { return changes > 0; }, 10'000)) << "no change was reported";
        const QList<ScreenInfo> screens = source.screens();
        ASSERT_EQ(screens.size(), 2);
        // The primary half first; it keeps the whole screen's output and so its identity.
        EXPECT_EQ(screens[0].frame, split.left());
        EXPECT_EQ(screens[0].name, "left");
        EXPECT_EQ(screens[1].frame, split.right());
        EXPECT_EQ(screens[1].name, "right");
        EXPECT_EQ(source.uuidForDisplayNumber(*screens[0].number), wholeUuid);
        const std::optional<QString> rightUuid = source.uuidForDisplayNumber(*screens[1].number);
        ASSERT_TRUE(rightUuid);
        EXPECT_NE(rightUuid, wholeUuid);
        EXPECT_EQ(source.displayNumberForUuid(*rightUuid), screens[1].number);
        EXPECT_EQ(source.displayAtPoint(split.right().center()), screens[1].number);
        EXPECT_EQ(source.displayBounds(*screens[1].number), split.right());
        // Qt reads the same monitors.
        EXPECT_TRUE(test::waitUntil([] { return QGuiApplication::screens().size() == 2; }, 10'000));

        // Counting starts again, so that the next wait is for the removal and not for the split.
        changes = 0;
        ASSERT_TRUE(split.removeRight());
        ASSERT_TRUE(test::waitUntil([&] { return changes > 0; }, 10'000));
        ASSERT_EQ(source.screens().size(), 1);
        EXPECT_EQ(source.screens()[0].frame, split.left());
        // The uuid of a monitor that has gone gives number 0.
        EXPECT_EQ(source.displayNumberForUuid(*rightUuid), 0u);
        // Cleared inside the scope, because it is the end of split's life that brings the change
        // awaited below.
        changes = 0;
    }
    ASSERT_TRUE(test::waitUntil([&] { return changes > 0; }, 10'000));
    EXPECT_EQ(source.screens(), whole);
    EXPECT_TRUE(test::waitUntil([] { return QGuiApplication::screens().size() == 1; }, 10'000));
}
