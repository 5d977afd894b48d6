/*
 * Checks how the look of a board is stored and how it is limited for drawing. A display uses its
 * own entry in the "board.perDisplay" map if it has one and the four global values otherwise;
 * passing no display means the global values. The fixture tests change an AppSettings, then look
 * at its getters, its change signals and the JSON file, often through a second AppSettings opened
 * on the same path. The last test needs no settings and checks drawnOn() alone.
 */
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/StoredPreferences.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <gtest/gtest.h>

using namespace vorlune::app;

namespace {

const QString left = QStringLiteral("37D8832A-2D66-02CA-B9F7-8F30A301B230");
const QString right = QStringLiteral("9F1C0B5E-44A2-4C1E-8E0B-0D1A2B3C4D5E");

class BoardAppearanceTest : public testing::Test {
protected:
    // The same path throughout one test, so a later AppSettings loads what an earlier one wrote;
    // the folder is new for each test.
    QString path() const { return dir.filePath(QStringLiteral("preferences.json")); }

    QJsonObject readStore(AppSettings &settings) { return vorlune::app::test::storedPreferences(settings, path()); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(BoardAppearanceTest, WithoutEntriesEveryDisplayFollowsTheGlobalAppearance)
{
    AppSettings settings(path());
    // The values in order are tile width, name size, app icon size and whether app names are
    // shown. No file exists yet, so these are the defaults.
    const BoardAppearance expected{196, 18, 28, true};
    EXPECT_EQ(settings.globalBoardAppearance(), expected);
    EXPECT_EQ(settings.boardAppearance(left), expected);
    EXPECT_EQ(settings.boardAppearance(std::nullopt), expected);
}

TEST_F(BoardAppearanceTest, SettingOneDisplayStoresOneEntryAndLeavesTheGlobalKeysAlone)
{
    {
        // The block destroys this object before the file is opened again below, so the second one
        // has to get the entry from disk.
        AppSettings settings(path());
        int mapChanged = 0;
    QObject::connect(&settings, &AppSettings::boardPerDisplayChanged, [&] { ++mapChanged; });
        settings.setBoardAppearance(left, BoardAppearance{240, 18, 28, false});
        EXPECT_EQ(mapChanged, 1);
        EXPECT_EQ(settings.boardAppearance(left), (BoardAppearance{240, 18, 28, false}));
        EXPECT_EQ(settings.boardAppearance(right), settings.globalBoardAppearance());

        const QJsonObject stored = readStore(settings);
        // The global keys must be absent, not merely unchanged: writing one display must not
        // freeze the current defaults into the file.
        EXPECT_EQ(stored.keys(), QStringList{"board.perDisplay"});
        // The file holds the map as a JSON object a user can read.
        const QJsonObject entry = stored.value("board.perDisplay").toObject().value(left).toObject();
        EXPECT_EQ(entry, (QJsonObject{{"tileWidth", 240}, {"nameSize", 18}, {"appIconSize", 28},
                                      {"showAppNames", false}}));
    }
    AppSettings again(path());
    EXPECT_EQ(again.boardAppearance(left), (BoardAppearance{240, 18, 28, false}));
}

TEST_F(BoardAppearanceTest, SettingNoDisplayWritesTheFourGlobalKeysInOrder)
{
    AppSettings settings(path());
    QStringList order;
    QObject::connect(&settings, &AppSettings::boardTileWidthChanged, [&] { order << "tileWidth"; });
    QObject::connect(&settings, &AppSettings::boardNameSizeChanged, [&] { order << "nameSize"; });
    QObject::connect(&settings, &AppSettings::boardAppIconSizeChanged, [&] { order << "appIconSize"; });
    QObject::connect(&settings, &AppSettings::boardShowAppNamesChanged, [&] { order << "showAppNames"; });
    // All four values differ from the defaults 196, 18, 28 and true, so each key really changes
    // and each signal has a reason to fire.
    settings.setBoardAppearance(std::nullopt, BoardAppearance{150, 14, 20, false});
    EXPECT_EQ(order, (QStringList{"tileWidth", "nameSize", "appIconSize", "showAppNames"}));
    const QJsonObject stored = readStore(settings);
    EXPECT_FALSE(stored.contains("board.perDisplay"));
    EXPECT_EQ(stored.value("board.tileWidth"), QJsonValue(150));
    EXPECT_EQ(stored.value("board.showAppNames"), QJsonValue(false));
}

TEST_F(BoardAppearanceTest, ResettingADisplayWithoutAnEntryStillAnnouncesAndWrites)
{
    AppSettings settings(path());
    // Done before the signal is connected, so the counter sees only the resets.
    settings.setBoardAppearance(left, BoardAppearance{240, 18, 28, true});
    int mapChanged = 0;
    QObject::connect(&settings, &AppSettings::boardPerDisplayChanged, [&] { ++mapChanged; });
    settings.resetBoardAppearance(right);
    EXPECT_EQ(mapChanged, 1);
    EXPECT_EQ(settings.boardPerDisplay().size(), 1);
    settings.resetBoardAppearance(left);
    EXPECT_TRUE(settings.boardPerDisplay().isEmpty());
    // Removing the last entry leaves an empty object under the key; the key itself stays.
    EXPECT_EQ(readStore(settings).value("board.perDisplay"), QJsonValue(QJsonObject{}));
}

TEST_F(BoardAppearanceTest, UsingOneDisplayEverywhereCopiesItsEntryOrTheGlobalValues)
{
    AppSettings settings(path());
    // There is no entry for this display, so the global values are copied onto themselves. They
    // still end up written out in the file, along with an empty map.
    settings.useBoardAppearanceForEveryDisplay(right);
    QJsonObject stored = readStore(settings);
    EXPECT_EQ(stored.value("board.tileWidth"), QJsonValue(196));
    EXPECT_EQ(stored.value("board.nameSize"), QJsonValue(18));
    EXPECT_EQ(stored.value("board.appIconSize"), QJsonValue(28));
    EXPECT_EQ(stored.value("board.showAppNames"), QJsonValue(true));
    EXPECT_EQ(stored.value("board.perDisplay"), QJsonValue(QJsonObject{}));

    settings.setBoardAppearance(left, BoardAppearance{300, 22, 32, false});
    settings.setBoardAppearance(right, BoardAppearance{100, 12, 16, true});
    // The left entry, 300, 22, 32 and false, becomes the global appearance and the map is emptied.
    // The right display loses its own 100, 12, 16 and true and follows the new global values.
    settings.useBoardAppearanceForEveryDisplay(left);
    EXPECT_TRUE(settings.boardPerDisplay().isEmpty());
    EXPECT_EQ(settings.globalBoardAppearance(), (BoardAppearance{300, 22, 32, false}));
    EXPECT_EQ(settings.boardAppearance(right), (BoardAppearance{300, 22, 32, false}));
}

TEST_F(BoardAppearanceTest, BadStoredEntriesGiveAnEmptyMapAndStayUntilTheNextChange)
{
    // In order: no JSON at all, a missing field, a number given as text, a boolean given as a
    // number, one good entry beside a bad one, and an array in place of the object. The fifth
    // shows that one bad entry discards the whole map.
    const QList<QByteArray> bad = {
        "not json",
        R"({"A":{"tileWidth":1,"nameSize":2,"appIconSize":3}})",
        R"({"A":{"tileWidth":"1","nameSize":2,"appIconSize":3,"showAppNames":true}})",
        R"({"A":{"tileWidth":1,"nameSize":2,"appIconSize":3,"showAppNames":1}})",
        R"({"A":{"tileWidth":1,"nameSize":2,"appIconSize":3,"showAppNames":true},"B":5})",
        R"([])",
    };
    for (const QByteArray &data : bad) {
        SCOPED_TRACE(data.toStdString());
        {
            // Written and synced by an object of its own, so the one under test meets the bad
            // value while loading.
            AppSettings writer(path());
            writer.setValue(QStringLiteral("board.perDisplay"), data);
            writer.sync();
        }
        AppSettings settings(path());
        EXPECT_TRUE(settings.boardPerDisplay().isEmpty());
        // The bytes are still there unchanged: failing to parse them does not erase them.
        EXPECT_EQ(settings.value(QStringLiteral("board.perDisplay")).toByteArray(), data);
    }
    AppSettings extra(path());
    // An unknown field is ignored, unlike a missing or mistyped one. The lookup of "a" below falls
    // back to the global values because identifiers are compared with case.
    const QByteArray withExtra =
        R"({"A":{"tileWidth":1,"nameSize":2,"appIconSize":3,"showAppNames":true,"x":0}})";
    extra.setValue(QStringLiteral("board.perDisplay"), withExtra);
    extra.sync();
    AppSettings reader(path());
    EXPECT_EQ(reader.boardAppearance(QStringLiteral("A")), (BoardAppearance{1, 2, 3, true}));
    EXPECT_EQ(reader.boardAppearance(QStringLiteral("a")), reader.globalBoardAppearance());
}

TEST_F(BoardAppearanceTest, AMapThatCannotBeEncodedRemovesTheKey)
{
    AppSettings settings(path());
    settings.setBoardAppearance(left, BoardAppearance{240, 18, 28, true});
    ASSERT_TRUE(settings.contains(QStringLiteral("board.perDisplay")));
    // JSON has no way to write NaN, so the map as a whole cannot be encoded. The key is removed,
    // taking the stored left entry with it, while both entries remain in memory.
    settings.setBoardAppearance(right, BoardAppearance{NAN, 18, 28, true});
    EXPECT_FALSE(settings.contains(QStringLiteral("board.perDisplay")));
    EXPECT_EQ(settings.boardPerDisplay().size(), 2);
}

TEST_F(BoardAppearanceTest, TheOlderByteFormIsReadOnceAndWrittenAgainAsJsonWithoutLeftovers)
{
    {
        AppSettings writer(path());
        // The map is stored here as a byte array holding JSON text, where the current form is a
        // real JSON object.
        writer.setValue(QStringLiteral("board.perDisplay"),
                        QByteArray(R"({"A":{"tileWidth":240,"nameSize":18,"appIconSize":28,"showAppNames":false}})"));
        writer.setValue(QStringLiteral("NSStatusItem Preferred Position Item-0"), 1175);
        writer.sync();
    }
    AppSettings settings(path());
    EXPECT_EQ(settings.boardAppearance(QStringLiteral("A")), (BoardAppearance{240, 18, 28, false}));
    const QJsonObject stored = readStore(settings);
    EXPECT_EQ(stored.keys(), QStringList{"board.perDisplay"}) << "a key nothing reads was kept";
    EXPECT_EQ(stored.value("board.perDisplay").toObject().value("A").toObject(),
              (QJsonObject{{"tileWidth", 240}, {"nameSize", 18}, {"appIconSize", 28}, {"showAppNames", false}}));
    // Reads the rewritten form, showing that the conversion kept the values.
    AppSettings again(path());
    EXPECT_EQ(again.boardAppearance(QStringLiteral("A")), (BoardAppearance{240, 18, 28, false}));
}

TEST(BoardAppearanceDrawnTest, EachSizeIsDrawnWithinWhatTheScreenAndItsTileCanShow)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The tile width is held between 1 and the screen width less 96, so 1920 allows 1824 and 1280
    // allows 1184. Name and icon sizes are held between 1 and the tile width as drawn: on a screen
    // 100 wide the tile shrinks to 4, and 18 and 28 become 4 too. NaN gives the default of its
    // field, while an infinity goes to the nearer limit.
    const struct {
        BoardAppearance stored;
        double screenWidth;
        BoardAppearance drawn;
    } cases[] = {
        {{196, 18, 28, true}, 1920, {196, 18, 28, true}},
        {{400, 40, 60, false}, 1920, {400, 40, 60, false}},
        {{-1e308, 1e308, 28, true}, 1920, {1, 1, 1, true}},
        {{1e308, 1e308, 1e308, true}, 1920, {1824, 1824, 1824, true}},
        {{inf, -inf, 0, true}, 1280, {1184, 1, 1, true}},
        {{std::nan(""), std::nan(""), std::nan(""), true}, 1920, {196, 18, 28, true}},
        {{196, 18, 28, true}, 100, {4, 4, 4, true}},
        // A screen not known is the widest there can be.
        {{1e308, 18, 28, true}, 0, {32767 - 96, 18, 28, true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored.tileWidth << " " << c.stored.nameSize << " "
                                        << c.stored.appIconSize << " on " << c.screenWidth);
        const BoardAppearance drawn = c.stored.drawnOn(c.screenWidth);
        // Compared field by field so that a failure names the size that is wrong.
        EXPECT_EQ(drawn.tileWidth, c.drawn.tileWidth);
        EXPECT_EQ(drawn.nameSize, c.drawn.nameSize);
        EXPECT_EQ(drawn.appIconSize, c.drawn.appIconSize);
        EXPECT_EQ(drawn.showAppNames, c.drawn.showAppNames);
    }
}
