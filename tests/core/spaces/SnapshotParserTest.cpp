/*
 * Checks how the window manager's description of displays and Spaces, a list of dictionaries,
 * becomes a SpaceSnapshot or a readable error. Small builders make dictionaries for the parser,
 * while fixture files go through SnapshotSpaceProvider, which reads and parses them in one call.
 * The cases cover well-formed data, malformed shapes with their exact sentences, numbers in their
 * various representations, and failures to read a fixture. The last test turns to the provider
 * itself, whose public fields are what its queries answer from.
 */
#include "core/spaces/SnapshotParser.h"
#include "core/spaces/SnapshotSpaceProvider.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>

using namespace vorlune;

namespace {

// A fixed time, so that the parsed snapshot's takenAt can be compared exactly instead of against a
// moving clock.
const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// A null uuid or an invalid type leaves its key out altogether, which is not the same input as an
// empty value. Both number keys carry the same value here, so a test of which key wins has to
// build its dictionary by hand.
QVariantMap space(QVariant id64, QString uuid = {}, QVariant type = 0)
{
    QVariantMap map{{"id64", id64}, {"ManagedSpaceID", id64}};
    if (!uuid.isNull())
        map["uuid"] = uuid;
    if (type.isValid())
        map["type"] = type;
    return map;
}

// The current Space is named by id64 alone and is not checked against `spaces`, so a case can name
// one that the display does not have.
QVariantMap display(QString identifier, QVariantList spaces, QVariant current)
{
    return QVariantMap{{"Display Identifier", identifier},
                       {"Spaces", spaces},
                       {"Current Space", QVariantMap{{"id64", current}}}};
}

// Success gives a marker that no error sentence equals, so malformed input that is wrongly
// accepted shows up as a plain text mismatch.
QString parseError(const QVariantList &displays)
{
    const auto result = SnapshotParser::parse(displays, stamp);
    return result ? QStringLiteral("<parsed>") : result.error().description();
}

// gtest's ASSERT macros need a function returning void, so a failed read is recorded with EXPECT
// and an empty snapshot is returned. Callers should check the number of displays before they index
// into them.
SpaceSnapshot fixture(const char *name)
{
    auto provider = SnapshotSpaceProvider::fromFixture(QStringLiteral(VORLUNE_FIXTURES_DIR "/") + name);
    EXPECT_TRUE(provider.has_value()) << name;
    return provider ? provider->current : SpaceSnapshot{};
}

} // namespace

TEST(SnapshotParserTest, ReadsTheSharedMainFixture)
{
    const SpaceSnapshot snapshot = fixture("one-display-main.json");
    ASSERT_EQ(snapshot.displays.size(), 1);
    EXPECT_TRUE(snapshot.isSharedMainDisplay());
    const DisplaySpaces &main = snapshot.displays.front();
    ASSERT_EQ(main.spaces.size(), 4);
    EXPECT_EQ(main.currentId, SpaceId{102});
    // The fixture numbers its Spaces 101 to 104, so the current one, 102, stands at index 1.
    EXPECT_EQ(main.currentIndex(), 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(main.spaces[i].kind, SpaceKind::user);
        EXPECT_EQ(main.spaces[i].indexOnDisplay, i);
        EXPECT_EQ(main.spaces[i].managedId, 101 + i);
        EXPECT_FALSE(main.spaces[i].fullscreenOwner);
    }
}

TEST(SnapshotParserTest, ReadsTwoDisplaysWithFullscreenAndSystemSpaces)
{
    const SpaceSnapshot two = fixture("two-displays-fullscreen.json");
    ASSERT_EQ(two.displays.size(), 2);
    EXPECT_FALSE(two.isSharedMainDisplay());
    EXPECT_EQ(two.displays[1].currentId, SpaceId{12}); // from "ManagedSpaceID" alone
    EXPECT_EQ(two.displays[0].spaces[2].kind, SpaceKind::fullscreen);
    // Qt treats null and empty strings as equal here, so this accepts either form for a Space
    // without a uuid.
    EXPECT_EQ(two.displays[0].spaces[0].uuid, QString());

    const SpaceSnapshot system = fixture("system-space.json");
    const auto &spaces = system.displays.front().spaces;
    EXPECT_EQ(spaces[0].kind, SpaceKind::system);
    EXPECT_EQ(spaces[3].kind, SpaceKind::unknown);
    // An unknown kind does not drop the Space: it stays in the list and keeps its position.
    EXPECT_EQ(spaces[3].indexOnDisplay, 3);
    // Index and desktop number differ: the system Space at index 0 takes no number, so the Space
    // at index 2 is desktop 2 and not 3.
    EXPECT_EQ(spaces[2].desktopNumberAmong(spaces), 2);
}

// The sentences are compared whole, so they also fix which check comes first. A display is named
// by its index until its identifier has been read, and by that identifier afterwards; a Space is
// named by its index on the display.
TEST(SnapshotParserTest, RefusesEveryMalformedShapeWithItsSentence)
{
    const QString prefix = QStringLiteral("Unexpected desktop data from the window manager: ");
    const QVariantList goodSpaces{space(1, "u1")};
    struct Case {
        const char *what;
        QVariantList displays;
        QString detail;
    };
    // One entry that is not a dictionary spoils the whole Spaces array, whereas an entry without a
    // usable number is reported by index. An empty array passes the Spaces check and fails only at
    // the current Space, which cannot be in it. The text 18446744073709551616 is 2^64, one past
    // the largest quint64. Current Spaces are looked up on their own display: B naming Space 1
    // fails although A has it.
    const Case cases[] = {
        {"empty list", {}, "no displays"},
        {"empty display", {QVariantMap()}, "display 0 has no Display Identifier"},
        {"identifier not text", {QVariantMap{{"Display Identifier", 5}}}, "display 0 has no Display Identifier"},
        {"second display without identifier",
         {display("A", goodSpaces, 1), QVariantMap{{"Spaces", goodSpaces}}},
         "display 1 has no Display Identifier"},
        {"no Spaces", {QVariantMap{{"Display Identifier", "A"}}}, "display A has no Spaces array"},
        {"Spaces not a list", {QVariantMap{{"Display Identifier", "A"}, {"Spaces", "x"}}}, "display A has no Spaces array"},
        {"a Space not a dictionary", {display("A", {space(1), 7}, 1)}, "display A has no Spaces array"},
        {"Space without number", {display("A", {space(1), QVariantMap{{"uuid", "x"}}}, 1)}, "space 1 on A has no id64"},
        {"negative text number", {display("A", {QVariantMap{{"id64", "-4"}}}, 1)}, "space 0 on A has no id64"},
        {"number beyond 64 bits", {display("A", {QVariantMap{{"id64", "18446744073709551616"}}}, 1)}, "space 0 on A has no id64"},
        {"negative number", {display("A", {QVariantMap{{"id64", qint64(-1)}}}, 1)}, "space 0 on A has no id64"},
        {"empty Spaces", {display("A", {}, 1)}, "display A current Space missing or not in its list"},
        {"no current", {QVariantMap{{"Display Identifier", "A"}, {"Spaces", goodSpaces}}},
         "display A current Space missing or not in its list"},
        {"current not a dictionary",
         {QVariantMap{{"Display Identifier", "A"}, {"Spaces", goodSpaces}, {"Current Space", 1}}},
         "display A current Space missing or not in its list"},
        {"current on another display", {display("A", goodSpaces, 1), display("B", {space(2)}, 1)},
         "display B current Space missing or not in its list"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parseError(c.displays), prefix + c.detail + u'.');
    }
}

// The two readers differ only in range: a value may suit one, both or neither, and an unsuitable
// one gives nullopt, never a wrapped or clamped number.
TEST(SnapshotParserTest, ReadsNumbersOfEveryKindAndRefusesWhatIsOutOfRange)
{
    struct Case {
        QVariant value;
        std::optional<quint64> unsignedResult;
        std::optional<qint64> signedResult;
    };
    // 2^63 as text fits only the unsigned reader, and -2^63 only the signed one. Text may carry a
    // sign but no space or trailing letter. A bool is refused although QVariant could convert it
    // to 0 or 1, as are NaN and 1e30, which no 64-bit integer can hold.
    const Case cases[] = {
        {QVariant(qint64(9)), 9, 9},
        {QVariant(quint64(18446744073709551615ull)), 18446744073709551615ull, std::nullopt},
        {QVariant(qint64(-3)), std::nullopt, -3},
        {QVariant(42.0), 42, 42},
        {QVariant(1e30), std::nullopt, std::nullopt},
        {QVariant(std::nan("")), std::nullopt, std::nullopt},
        {QVariant("17"), 17, 17},
        {QVariant("+17"), 17, 17},
        {QVariant("-17"), std::nullopt, -17},
        {QVariant(""), std::nullopt, std::nullopt},
        {QVariant(" 17"), std::nullopt, std::nullopt},
        {QVariant("17x"), std::nullopt, std::nullopt},
        {QVariant("9223372036854775808"), 9223372036854775808ull, std::nullopt},
        {QVariant("-9223372036854775808"), std::nullopt, std::numeric_limits<qint64>::min()},
        {QVariant(true), std::nullopt, std::nullopt},
        {QVariant(), std::nullopt, std::nullopt},
        {QVariant(QVariantList{1}), std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(SnapshotParser::unsignedValue(c.value), c.unsignedResult);
        EXPECT_EQ(SnapshotParser::integerValue(c.value), c.signedResult);
    }
}

TEST(SnapshotParserTest, TakesId64BeforeManagedSpaceIdAndKeepsBoth)
{
    // Three ways to number a Space: ManagedSpaceID alone gives 7 for both id and managedId; with
    // both keys, id64 gives the id 9 and ManagedSpaceID stays as managedId 8; an id64 that does
    // not read as a number falls back to ManagedSpaceID, here the text "10".
    const QVariantList displays{QVariantMap{
        {"Display Identifier", "A"},
        {"Current Space", QVariantMap{{"ManagedSpaceID", 7}}},
        {"Spaces", QVariantList{QVariantMap{{"ManagedSpaceID", 7}},
                                QVariantMap{{"id64", 9}, {"ManagedSpaceID", 8}, {"type", 3}},
                                QVariantMap{{"id64", ""}, {"ManagedSpaceID", "10"}, {"type", -1}}}},
    }};
    const auto snapshot = SnapshotParser::parse(displays, stamp);
    ASSERT_TRUE(snapshot) << snapshot.error().description().toStdString();
    const auto &spaces = snapshot->displays.front().spaces;
    EXPECT_EQ(spaces[0].id, SpaceId{7});
    EXPECT_EQ(spaces[0].managedId, 7);
    EXPECT_EQ(spaces[1].id, SpaceId{9});
    EXPECT_EQ(spaces[1].managedId, 8);
    EXPECT_EQ(spaces[1].kind, SpaceKind::unknown);
    EXPECT_EQ(spaces[2].id, SpaceId{10});
    EXPECT_EQ(snapshot->takenAt, stamp);
}

TEST(SnapshotParserTest, FixtureDataMustBeAJsonArrayOfObjects)
{
    const auto object = SnapshotParser::parseFixtureData(R"({"Display Identifier": "Main"})", stamp);
    ASSERT_FALSE(object);
    EXPECT_EQ(object.error().description(),
              QStringLiteral("Unexpected desktop data from the window manager: fixture root is not an array."));

    // The root is an array this time, but its elements are not objects. That is still a content
    // error, since the JSON itself is well formed.
    const auto numbers = SnapshotParser::parseFixtureData("[1, 2]", stamp);
    ASSERT_FALSE(numbers);
    EXPECT_EQ(numbers.error().kind, SnapshotReadError::Kind::content);

    const auto notJson = SnapshotParser::parseFixtureData("not json", stamp);
    ASSERT_FALSE(notJson);
    EXPECT_EQ(notJson.error().kind, SnapshotReadError::Kind::json);

    const auto missing = SnapshotSpaceProvider::fromFixture(QStringLiteral("/nonexistent/fixture.json"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, SnapshotReadError::Kind::file);
}

// With only a snapshot given, focus and cursor both fall on its first display, and no display has
// a name until one is put in `names`.
TEST(SnapshotSpaceProviderTest, AnswersItsFieldsAndTheFirstDisplayByDefault)
{
    SnapshotSpaceProvider provider(fixture("two-displays-fullscreen.json"));
    const DisplayId first{QStringLiteral("37D8832A-2D66-02CA-B9F7-8F30A301B230")};
    EXPECT_EQ(provider.focusDisplay(), first);
    EXPECT_EQ(provider.cursorDisplay(), first);
    EXPECT_EQ(provider.displayNameForDisplayUuid(first.uuid), std::nullopt);
    provider.names.insert(first.uuid, QStringLiteral("Studio Display"));
    EXPECT_EQ(provider.displayNameForDisplayUuid(first.uuid), QStringLiteral("Studio Display"));
    // Names are looked up by the exact spelling of the uuid, unlike the snapshot's own search for
    // a display, which ignores case.
    EXPECT_EQ(provider.displayNameForDisplayUuid(first.uuid.toLower()), std::nullopt);
    EXPECT_EQ(provider.displayNameForDisplayUuid(QStringLiteral("Main")), std::nullopt);
    ASSERT_TRUE(provider.snapshot());
    EXPECT_EQ(*provider.snapshot(), provider.current);
}
