/*
 * Checks the text keys that stand for a desktop, in both directions: desktopKey builds one from a
 * space and its display, and spaceForDesktopKey finds the space in a snapshot again. The snapshots
 * come from JSON fixtures, and the helpers add the owners of full-screen spaces, on which the keys
 * of those spaces depend. The tests begin with the round trip over whole snapshots and go on to
 * the exact key forms, the lookup rules and the splitting of an owner from its count.
 */
#include "core/spaces/SnapshotSpaceProvider.h"

#include <gtest/gtest.h>

using namespace vorlune;

namespace {

const QString firstDisplay = QStringLiteral("37D8832A-2D66-02CA-B9F7-8F30A301B230");
const QString secondDisplay = QStringLiteral("9C1F4E2B-5A77-4D0E-8B21-3E6F0C9D1A44");

SpaceSnapshot load(const char *name)
{
    auto provider = SnapshotSpaceProvider::fromFixture(QStringLiteral(VORLUNE_FIXTURES_DIR "/") + name);
    // EXPECT_TRUE records the failure but lets the function run on, so the next line returns an
    // empty snapshot and does not read an optional that holds nothing.
    EXPECT_TRUE(provider.has_value()) << name;
    return provider ? provider->current : SpaceSnapshot{};
}

// An id found on no display changes nothing and reports nothing, so a mistyped id shows only in
// later expectations.
void setOwner(SpaceSnapshot &snapshot, quint64 id, RunningApp owner)
{
    for (DisplaySpaces &display : snapshot.displays) {
        for (Space &space : display.spaces) {
            if (space.id.raw == id)
                space.fullscreenOwner = owner;
        }
    }
}

// Two displays; the full-screen Spaces 5 and 13 belong to one application with a
// bundle id, Space 7 to one that has none.
SpaceSnapshot twoDisplays()
{
    SpaceSnapshot snapshot = load("two-displays-fullscreen.json");
    const RunningApp editor{101, QStringLiteral("org.example.Editor"), QStringLiteral("Editor")};
    setOwner(snapshot, 5, editor);
    setOwner(snapshot, 13, editor);
    setOwner(snapshot, 7, RunningApp{202, std::nullopt, QStringLiteral("Player")});
    return snapshot;
}

} // namespace

TEST(DesktopKeyTest, EveryKeyResolvesBackToItsSpace)
{
    for (const char *name : {"one-display-main.json", "two-displays-fullscreen.json", "system-space.json"}) {
        SCOPED_TRACE(name);
        // QByteArray makes this a comparison of text; two plain char pointers would compare
        // addresses.
        const SpaceSnapshot snapshot =
            QByteArray(name) == "two-displays-fullscreen.json" ? twoDisplays() : load(name);
        for (const SpaceOnDisplay &entry : snapshot.allSpaces()) {
            // Some spaces have no key, such as the system Space 20. They get one made from their
            // raw id, so that each space in the snapshot can be looked up.
            const QString key = snapshot.desktopKey(entry.space, entry.display)
                                    .value_or(SpaceSnapshot::unkeyedKey(entry.space.id));
            SCOPED_TRACE(key.toStdString());
            EXPECT_EQ(snapshot.spaceForDesktopKey(key), entry);
        }
    }
}

TEST(DesktopKeyTest, BuildsTheKeyFormThatFitsEachSpace)
{
    const SpaceSnapshot snapshot = twoDisplays();
    const auto keyOf = [&](quint64 id) {
        const auto entry = snapshot.spaceWithId(SpaceId{id});
        return snapshot.desktopKey(entry->space, entry->display);
    };
    // Space 1 is the first desktop of its display and has no UUID, so its key is made from the
    // display's. Space 3 has a UUID, which is used as it is.
    EXPECT_EQ(keyOf(1), QStringLiteral("primary:") + firstDisplay);
    EXPECT_EQ(keyOf(3), QStringLiteral("A1000000-0000-4000-8000-000000000003"));
    // Spaces 5 and 13 have the same owner, so the first goes without a count and the second gets
    // #2. The owner of Space 7 has no bundle id, and its name is used in its place.
    EXPECT_EQ(keyOf(5), QStringLiteral("fullscreen:org.example.Editor"));
    EXPECT_EQ(keyOf(13), QStringLiteral("fullscreen:org.example.Editor#2"));
    EXPECT_EQ(keyOf(7), QStringLiteral("fullscreen:Player"));
    EXPECT_EQ(keyOf(11), QStringLiteral("primary:") + secondDisplay);

    const SpaceSnapshot system = load("system-space.json");
    const auto systemKey = [&](quint64 id) {
        const auto entry = system.spaceWithId(SpaceId{id});
        return system.desktopKey(entry->space, entry->display);
    };
    EXPECT_EQ(systemKey(20), std::nullopt); // a system Space is never a display's first desktop
    EXPECT_EQ(systemKey(21), QStringLiteral("primary:Main"));
    EXPECT_EQ(systemKey(23), std::nullopt);
}

TEST(DesktopKeyTest, ResolvesKeysByTheirPrefix)
{
    SpaceSnapshot snapshot = twoDisplays();
    struct Case {
        QString key;
        std::optional<quint64> space;
    };
    // The editor owns two spaces, so #5 finds nothing, and #1 is not read as a count at all.
    // Display UUIDs match in any case, but prefixes and space UUIDs only as written. After
    // "unkeyed:" comes an unsigned 64-bit number: +12 is read as 12, while twenty nines are too
    // large and find nothing.
    const Case cases[] = {
        {"fullscreen:org.example.Editor", 5},
        {"fullscreen:org.example.Editor#2", 13},
        {"fullscreen:org.example.Editor#5", std::nullopt},
        {"fullscreen:Editor", 5}, // an owner is also found by its name
        {"fullscreen:Player", 7},
        {"fullscreen:org.example.Editor#1", std::nullopt},
        {"primary:" + firstDisplay.toLower(), 1},
        {"primary:unknown-display", std::nullopt},
        {"unkeyed:12", 12},
        {"unkeyed:+12", 12},
        {"unkeyed:", std::nullopt},
        {"unkeyed:abc", std::nullopt},
        {"unkeyed:-12", std::nullopt},
        {"unkeyed:99999999999999999999", std::nullopt},
        {"B2000000-0000-4000-8000-000000000012", 12},
        {"b2000000-0000-4000-8000-000000000012", std::nullopt},
        {"PRIMARY:" + firstDisplay, std::nullopt},
        {"link:abcd1234", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        const auto found = snapshot.spaceForDesktopKey(c.key);
        EXPECT_EQ(found ? std::optional<quint64>(found->space.id.raw) : std::nullopt, c.space);
    }

    // The result carries the snapshot's own display, whatever the case in the key.
    EXPECT_EQ(snapshot.spaceForDesktopKey("primary:" + firstDisplay.toLower())->display.uuid, firstDisplay);

    // Once the first desktop has a UUID of its own, its "primary:" key finds nothing.
    snapshot.displays[0].spaces[0].uuid = QStringLiteral("now-has-one");
    EXPECT_EQ(snapshot.spaceForDesktopKey("primary:" + firstDisplay), std::nullopt);
}

TEST(DesktopKeyTest, SplitsOwnerTokensOnlyAtACountOfTwoOrMore)
{
    struct Case {
        QString text;
        OwnerToken expected;
    };
    // The number in the result counts from zero, so app#2 gives 1. The split is at the last #,
    // which turns a#b#4 into a#b and 3. Text with a count below 2 or one that cannot be read stays
    // whole, with 0. Ten nines can be read but do not fit an int, so the result is held at the
    // largest int; twenty nines cannot be read at all.
    const Case cases[] = {
        {"app", {"app", 0}},
        {"app#2", {"app", 1}},
        {"app#+3", {"app", 2}},
        {"app#1", {"app#1", 0}},
        {"app#0", {"app#0", 0}},
        {"app#-2", {"app#-2", 0}},
        {"app#", {"app#", 0}},
        {"app#x", {"app#x", 0}},
        {"a#b#4", {"a#b", 3}},
        {"app#99999999999999999999", {"app#99999999999999999999", 0}},
        {"app#9999999999", {"app", std::numeric_limits<int>::max()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(SpaceSnapshot::splitOwnerToken(c.text), c.expected);
    }
}

TEST(DesktopKeyTest, AnOwnerNameEndingInACountDoesNotResolveToItself)
{
    SpaceSnapshot snapshot = load("two-displays-fullscreen.json");
    setOwner(snapshot, 7, RunningApp{1, std::nullopt, QStringLiteral("Game#2")});
    const auto entry = snapshot.spaceWithId(SpaceId{7});
    // This is the owner's first space, so the key is just the name with no count added. The lookup
    // reads the same text as the second space of an owner called Game, and there is no such owner.
    EXPECT_EQ(snapshot.desktopKey(entry->space, entry->display), QStringLiteral("fullscreen:Game#2"));
    EXPECT_EQ(snapshot.spaceForDesktopKey(QStringLiteral("fullscreen:Game#2")), std::nullopt);
}
