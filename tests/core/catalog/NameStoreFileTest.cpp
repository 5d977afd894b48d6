/*
 * Pins the JSON form of the name store by passing values through encoding and decoding and
 * comparing either whole values or the text itself. The helpers build one richly filled file and
 * decode with a fixed reading time, so results do not depend on the day of the run. Some tests go
 * from value to bytes and back. Others start from handwritten JSON to fix what is tolerated, what
 * is refused and which defaults fill the gaps.
 */
#include "core/catalog/NameStoreFile.h"
#include "core/catalog/NameStoreMigrator.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace vorlune;

namespace {

// This is 2027-01-15T08:00:00Z, a moment no fixture uses, so a date filled in while reading cannot
// be mistaken for one that stood in the JSON.
const QDateTime readAt = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// The trailing Z makes the result UTC. Text that does not parse gives an invalid date, not a test
// failure.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// The first record has every optional member set and the second has none, so one value covers both
// branches of the encoder. The order and the links name uuid-2 and uuid-9, which have no record:
// decoding must accept such references.
NameStoreFile fullFile()
{
    NameStoreFile file = NameStoreFile::fresh(at("2026-03-02T08:05:09Z"));
    file.desktops.insert("uuid-1", DesktopRecord{"Mail", {"post", "inbox"}, QString("envelope"), QString("#3366FF"), true,
                                                  at("2025-01-01T00:00:00Z"),
                                                  LastSeen{"D1", QString("Built-in"), 2, at("2026-01-02T03:04:05Z"), 4}});
    file.desktops.insert("link:ABCD0123", DesktopRecord{"Code", {}, std::nullopt, std::nullopt, false,
                                                         at("2025-01-01T00:00:00Z"),
                                                         LastSeen{"D2", std::nullopt, 0, at("2026-01-02T03:04:05Z"), std::nullopt}});
    file.order = StoredOrders{{"D1", {"uuid-2", "uuid-1"}}};
    file.links = LinkGroups{{"ABCD0123", {{"D1", "uuid-1"}, {"D2", "uuid-9"}}}};
    return file;
}

// The result holds either the file or an error text. Comparing it directly with a NameStoreFile is
// true only if decoding succeeded and the values match.
std::expected<NameStoreFile, QString> read(const QByteArray &bytes)
{
    return NameStoreFile::decoded(bytes, readAt);
}

} // namespace

TEST(NameStoreFileTest, EveryFieldSurvivesARoundTrip)
{
    const NameStoreFile file = fullFile();
    EXPECT_EQ(read(file.encoded()), file);
    const NameStoreFile empty = NameStoreFile::fresh(at("2026-03-02T08:05:09Z"));
    EXPECT_EQ(read(empty.encoded()), empty);
}

TEST(NameStoreFileTest, BytesHaveSortedKeysWholeSecondDatesAndOptionalMembersOnlyWhenSet)
{
    NameStoreFile file = fullFile();
    // The value is 08:05:09.750. The expected text ends in :09, so the fraction is cut off, not
    // rounded up to :10.
    file.updatedAt = QDateTime::fromMSecsSinceEpoch(1'772'438'709'750, Qt::UTC);
    const QString text = QString::fromUtf8(file.encoded());
    EXPECT_TRUE(text.contains("\"updatedAt\": \"2026-03-02T08:05:09Z\"")) << text.toStdString();
    EXPECT_LT(text.indexOf("\"desktops\""), text.indexOf("\"links\""));
    EXPECT_LT(text.indexOf("\"links\""), text.indexOf("\"order\""));
    EXPECT_LT(text.indexOf("\"order\""), text.indexOf("\"schemaVersion\""));
    EXPECT_LT(text.indexOf("\"schemaVersion\""), text.indexOf("\"updatedAt\""));
    EXPECT_LT(text.indexOf("\"aliases\""), text.indexOf("\"color\""));
    EXPECT_TRUE(text.contains("\n    \"desktops\": {")) << "pretty-printed";
    // The linked record has neither icon nor colour nor display name nor count.
    const QString code = text.mid(text.indexOf("\"link:ABCD0123\""), text.indexOf("\"uuid-1\"") - text.indexOf("\"link:ABCD0123\""));
    // The slice runs from the linked key to the first "uuid-1". It covers just that record,
    // because "link:" sorts before "uuid-1" and the links object comes after all desktops.
    EXPECT_FALSE(code.contains("icon"));
    EXPECT_FALSE(code.contains("color"));
    EXPECT_FALSE(code.contains("displayName"));
    EXPECT_FALSE(code.contains("spaceCount"));
    // Aliases are not optional: an empty list is still written, with the line break that indented
    // output puts after the bracket.
    EXPECT_TRUE(code.contains("\"aliases\": [\n"));
    EXPECT_FALSE(QString::fromUtf8(NameStoreFile::fresh(readAt).encoded()).contains("order"));
}

TEST(NameStoreFileTest, ReadingToleratesWhatOlderFilesLack)
{
    // Here schemaVersion, aliases, createdAt and lastSeen are absent, isDimmed is null, and two
    // members are unknown.
    const auto file = read(R"({"updatedAt": "2026-03-02T08:05:09Z", "extra": 1,
        "desktops": {"k": {"name": "Mail", "isDimmed": null, "future": [1]}}})");
    ASSERT_TRUE(file) << file.error().toStdString();
    const DesktopRecord record = file->desktops.value("k");
    // Null counts as false, and the missing creation date becomes readAt.
    EXPECT_EQ(record, (DesktopRecord{"Mail", {}, std::nullopt, std::nullopt, false, readAt, std::nullopt}));
    EXPECT_EQ(file->order, std::nullopt);
    EXPECT_EQ(file->links, std::nullopt);
    // Unknown members are dropped on reading, so a rewrite loses them.
    EXPECT_FALSE(QString::fromUtf8(file->encoded()).contains("future"));
    const auto emptyGroups = read(R"({"updatedAt": "2026-03-02T08:05:09Z", "desktops": {}, "links": {}, "order": {}})");
    ASSERT_TRUE(emptyGroups);
    // An empty object is not the same as an absent one: it gives a set but empty map, which is
    // written again as an empty object.
    EXPECT_EQ(emptyGroups->links, LinkGroups{});
    EXPECT_TRUE(QString::fromUtf8(emptyGroups->encoded()).contains("\"links\": {\n    }"));
}

TEST(NameStoreFileTest, VersionRuleReadsOlderFormsAsTheCurrentOne)
{
    // Each variant carries its own trailing comma, so the empty one still gives valid JSON. A
    // string and a fraction are accepted as version 2, while 0, -5 and 3 are refused in the damage
    // test.
    for (const char *version : {"", "\"schemaVersion\": 1,", "\"schemaVersion\": \"2\",", "\"schemaVersion\": 1.5,",
                                "\"schemaVersion\": 2,"}) {
        SCOPED_TRACE(version);
        const QByteArray bytes = QByteArray("{") + version
            + R"("updatedAt": "2026-03-02T08:05:09Z", "desktops": {"k": {"name": "Mail"}}})";
        const auto file = read(bytes);
        ASSERT_TRUE(file) << file.error().toStdString();
        EXPECT_EQ(file->schemaVersion, 2);
        EXPECT_EQ(file->desktops.value("k").name, "Mail");
    }
    // The migrator is called directly because its error can be compared as a typed value, whereas
    // decoding yields only text.
    EXPECT_EQ(NameStoreMigrator::migrate(QJsonObject{{"schemaVersion", 3}}).error(), NameStoreError::unsupportedSchema(3));
    EXPECT_EQ(NameStoreError::unsupportedSchema(3).description(), "desktops.json uses schema 3, which this version cannot read.");
}

TEST(NameStoreFileTest, DamagedContentIsRefused)
{
    // The rows cover a wrong root, a cut-off text, unsupported versions, missing required members,
    // wrong types and malformed dates. Fractional seconds are refused on reading, which fits a
    // writer that never emits them. A null isDimmed is tolerated elsewhere, but the string "no" is
    // not.
    const char *const damaged[] = {
        "",
        "42",
        "[]",
        "{}",
        "{\"updatedAt\": \"2026-03-02T08:05:09Z\", \"desktops\": {} ",
        R"({"schemaVersion": 3, "updatedAt": "2026-03-02T08:05:09Z", "desktops": {}})",
        R"({"schemaVersion": 0, "updatedAt": "2026-03-02T08:05:09Z", "desktops": {}})",
        R"({"schemaVersion": -5, "updatedAt": "2026-03-02T08:05:09Z", "desktops": {}})",
        R"({"desktops": {}})",
        R"({"updatedAt": "2026-03-02T08:05:09Z"})",
        R"({"updatedAt": "2026-03-02T08:05:09.250Z", "desktops": {}})",
        R"({"updatedAt": "2026-03-02 08:05:09", "desktops": {}})",
        R"({"updatedAt": "2026-03-02T08:05:09Z", "desktops": {"k": {"aliases": []}}})",
        R"({"updatedAt": "2026-03-02T08:05:09Z", "desktops": {"k": {"name": "A", "isDimmed": "no"}}})",
        R"({"updatedAt": "2026-03-02T08:05:09Z", "desktops": {"k": {"name": "A", "aliases": [1]}}})",
        R"({"updatedAt": "2026-03-02T08:05:09Z", "desktops": {"k": {"name": "A", "icon": 3}}})",
        R"({"updatedAt": "2026-03-02T08:05:09Z", "desktops": {"k": {"name": "A", "createdAt": "2026-03-02T08:05:09.1Z"}}})",
        R"({"updatedAt": "2026-03-02T08:05:09Z", "desktops": {"k": {"name": "A", "lastSeen": {"displayUUID": "D", "indexOnDisplay": 1}}}})",
        R"({"updatedAt": "2026-03-02T08:05:09Z", "desktops": {"k": {"name": "A", "lastSeen": {"displayUUID": "D", "indexOnDisplay": 1.5, "at": "2026-03-02T08:05:09Z"}}}})",
        R"({"updatedAt": "2026-03-02T08:05:09Z", "desktops": {}, "order": {"D": "k"}})",
        R"({"updatedAt": "2026-03-02T08:05:09Z", "desktops": {}, "links": {"L": {"D": 1}}})",
        R"({"updatedAt": "2026-03-02T08:05:09Z", "desktops": {"k": "Mail"}})",
    };
    for (const char *bytes : damaged) {
        SCOPED_TRACE(bytes);
        EXPECT_FALSE(read(bytes));
    }
}

TEST(NameStoreFileTest, BytesAreQtsIndentedFormOfTheJson)
{
    NameStoreFile file = fullFile();
    // Quote, backslash, tab, control character and line break need escaping, while the umlaut, the
    // Japanese text and the emoji, a surrogate pair in UTF-16, must match Qt's output.
    file.desktops["uuid-1"].name = QString::fromUtf8("Post \"neu\" \\ Zürich\t\x01\n日本 🎉");
    file.desktops["uuid-1"].aliases.clear();
    file.links = LinkGroups{{"EMPTY", {}}};
    // Year 1 checks that the year is padded to four digits and can be read back.
    file.desktops["uuid-1"].createdAt = at("0001-01-01T00:00:00Z");
    EXPECT_EQ(QString::fromUtf8(file.encoded()), QString::fromUtf8(QJsonDocument(file.toJson()).toJson(QJsonDocument::Indented)));
    EXPECT_EQ(read(file.encoded()), file);
}

TEST(NameStoreFileTest, ReadingWhatWasWrittenAndWritingAgainChangesNothing)
{
    const QByteArray first = fullFile().encoded();
    // Comparing bytes is stricter than comparing values: key order, spacing and date form must
    // also be stable from one save to the next.
    EXPECT_EQ(read(first)->encoded(), first);
}
