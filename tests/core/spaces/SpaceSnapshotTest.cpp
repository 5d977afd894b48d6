/*
 * Checks the questions a SpaceSnapshot answers about its displays and Spaces, its JSON form, and
 * the sentences of SpaceKitError. The tests start from a snapshot of one display with one user
 * Space and then append or alter Spaces in place, so indexOnDisplay has to be given to match the
 * position. Several tests pin down where matching is exact and where it is lenient, which differs
 * from one lookup to the next.
 */
#include "core/spaces/SnapshotSpaceProvider.h"
#include "core/spaces/SpaceKitError.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace vorlune;

namespace {

Space user(quint64 id, int index, QString uuid = {})
{
    return Space{SpaceId{id}, uuid, SpaceKind::user, index, std::nullopt, std::nullopt};
}

SpaceSnapshot oneDisplay(QString uuid)
{
    return SpaceSnapshot{{DisplaySpaces{DisplayId{uuid}, {user(1, 0, "u1")}, SpaceId{1}}},
                         QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC)};
}

} // namespace

TEST(SpaceSnapshotTest, OnlyMainSpelledExactlyIsShared)
{
    const SpaceSnapshot shared = oneDisplay("Main");
    EXPECT_TRUE(shared.isSharedMainDisplay());
    // On a shared display any id resolves to main, even one the snapshot does not hold; otherwise
    // the id comes back unchanged, as below.
    EXPECT_EQ(shared.effectiveDisplay(DisplayId{"not-in-snapshot"}), DisplayId::main());

    const SpaceSnapshot lower = oneDisplay("main");
    EXPECT_FALSE(lower.isSharedMainDisplay());
    EXPECT_EQ(lower.effectiveDisplay(DisplayId{"other"}), DisplayId{"other"});
}

TEST(SpaceSnapshotTest, FindsDisplaysWithoutRegardToCaseButComparesThemExactly)
{
    const SpaceSnapshot snapshot = oneDisplay("ABCDEF-1234");
    ASSERT_TRUE(snapshot.displaySpacesForUuid("abcdef-1234"));
    // The result carries the snapshot's own spelling. Take the id from here before comparing ids,
    // because DisplayId equality is case-sensitive.
    EXPECT_EQ(snapshot.displaySpacesForUuid("abcdef-1234")->display.uuid, QStringLiteral("ABCDEF-1234"));
    EXPECT_NE(DisplayId{"abcdef-1234"}, DisplayId{"ABCDEF-1234"});
    EXPECT_EQ(snapshot.displaySpacesForUuid("other"), std::nullopt);
}

TEST(SpaceSnapshotTest, EmptyUuidNamesNoSpace)
{
    SpaceSnapshot snapshot = oneDisplay("Main");
    // This Space has no uuid, so a plain comparison with an empty uuid would wrongly find it.
    snapshot.displays[0].spaces.append(user(2, 1));
    EXPECT_EQ(snapshot.spaceWithUuid(QString()), std::nullopt);
    EXPECT_EQ(snapshot.spaceWithUuid("u1")->space.id, SpaceId{1});
}

TEST(SpaceSnapshotTest, NumbersUserDesktopsAsTheOverviewDoes)
{
    QList<Space> spaces{user(1, 0), user(2, 1), user(3, 2)};
    spaces[1].kind = SpaceKind::fullscreen;
    EXPECT_EQ(spaces[0].desktopNumberAmong(spaces), 1);
    EXPECT_EQ(spaces[1].desktopNumberAmong(spaces), std::nullopt);
    EXPECT_EQ(spaces[2].desktopNumberAmong(spaces), 2);
    // A list shorter than the index counts all of it.
    EXPECT_EQ(spaces[2].desktopNumberAmong(spaces.mid(0, 1)), 1);
}

// The two decoders treat bad input differently: spaceKindFromRaw refuses it with nullopt, while
// spaceKindFromWindowServerType turns it, or a missing type, into unknown.
TEST(SpaceSnapshotTest, DecodesOnlyTheFourSpaceKinds)
{
    for (qint64 raw : {-1, 0, 2, 4})
        EXPECT_EQ(int(*spaceKindFromRaw(raw)), raw);
    for (qint64 raw : {1, 3, 5, -2})
        EXPECT_EQ(spaceKindFromRaw(raw), std::nullopt);
    EXPECT_EQ(spaceKindFromWindowServerType(1), SpaceKind::unknown);
    EXPECT_EQ(spaceKindFromWindowServerType(-7), SpaceKind::unknown);
    EXPECT_EQ(spaceKindFromWindowServerType(std::nullopt), SpaceKind::unknown);
    EXPECT_EQ(spaceKindFromWindowServerType(4), SpaceKind::fullscreen);
}

TEST(SpaceSnapshotTest, FullscreenSpacesOfAnOwnerIncludeThoseNamedLikeIt)
{
    SpaceSnapshot snapshot = oneDisplay("Main");
    Space a = user(10, 1);
    a.kind = SpaceKind::fullscreen;
    a.fullscreenOwner = RunningApp{1, QStringLiteral("org.example.A"), QStringLiteral("A")};
    Space b = user(11, 2);
    b.kind = SpaceKind::fullscreen;
    // No identifier here, only a name equal to the owner asked for, and that is enough to match.
    b.fullscreenOwner = RunningApp{2, std::nullopt, QStringLiteral("org.example.A")};
    snapshot.displays[0].spaces << a << b;
    const auto owned = snapshot.fullscreenSpacesOwnedBy(QStringLiteral("org.example.A"));
    ASSERT_EQ(owned.size(), 2);
    EXPECT_EQ(owned[1].space.id, SpaceId{11});
}

TEST(SpaceSnapshotTest, RoundTripsThroughJsonAndRefusesUnknownKinds)
{
    SpaceSnapshot snapshot = oneDisplay("Main");
    // 2^63 is too large for qint64, so this id shows that the JSON form keeps the full unsigned
    // range.
    Space full = user(quint64(1) << 63, 1, "u2");
    full.kind = SpaceKind::fullscreen;
    full.managedId = -5;
    // The second field is set but empty, which is not the same as nullopt and must survive the
    // round trip.
    full.fullscreenOwner = RunningApp{7, QString(), QStringLiteral("Player")};
    snapshot.displays[0].spaces.append(full);

    // Goes through the written bytes, not just the QJsonObject, so that whatever the text form
    // would lose is noticed.
    const QByteArray bytes = QJsonDocument(snapshot.toJson()).toJson();
    const auto decoded = SpaceSnapshot::fromJson(QJsonDocument::fromJson(bytes).object());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, snapshot);
    EXPECT_FALSE(snapshot.displays[0].spaces[0].toJson().contains("managedID"));

    QJsonObject badKind = snapshot.displays[0].spaces[0].toJson();
    // 1 is none of the raw kinds. Decoding refuses the whole Space here instead of falling back to
    // unknown.
    badKind["kind"] = 1;
    EXPECT_EQ(Space::fromJson(badKind), std::nullopt);
}

TEST(SpaceKitErrorTest, DescribesEachFailure)
{
    EXPECT_EQ(SpaceKitError::malformed("no displays").description(),
              QStringLiteral("Unexpected desktop data from the window manager: no displays."));
    EXPECT_EQ(SpaceKitError::ewmhUnavailable().description(),
              QStringLiteral("This window manager does not expose the desktop APIs Vorlune needs."));
    EXPECT_EQ(SpaceKitError::enumerationFailed().description(), QStringLiteral("Could not read the list of desktops."));
    EXPECT_EQ(SpaceKitError::malformed("a"), SpaceKitError::malformed("a"));
    EXPECT_NE(SpaceKitError::malformed("a"), SpaceKitError::malformed("b"));
}
