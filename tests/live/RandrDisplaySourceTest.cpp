#include "platform/x11/RandrDisplaySource.h"

#include <QUuid>
#include <gtest/gtest.h>

using namespace vorlune::x11;

namespace {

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
    EXPECT_EQ(RandrDisplaySource::monitorName(edidNamed("ABCDEFGHIJKLMNOP", 1)), QString("ABCDEFGHIJKLM"));
    EXPECT_EQ(RandrDisplaySource::monitorName(QByteArray(128, '\0')), std::nullopt);
    EXPECT_EQ(RandrDisplaySource::monitorName(QByteArray(20, '\xfc')), std::nullopt);
}
