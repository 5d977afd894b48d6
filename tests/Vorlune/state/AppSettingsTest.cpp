/*
 * Drives a preferences store kept as one flat JSON object per file, and checks how stored values
 * are converted on reading, how assignments are announced and written, and what becomes of files
 * that are damaged, linked, oversized or unwritable. The fixture gives each test its own folder
 * with numbered files, and a test moves to the next number before it builds settings on that file.
 * What reached the file is looked for after sync() or through readStore. Launch at login goes to
 * the platform instead of this file, yet its refusals arrive through the same onWritten callback.
 */
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/StoredPreferences.h"
#include "Vorlune/state/SystemLog.h"
#include "core/common/WriteFailures.h"
#include "platform/fake/FakeLaunchAtLogin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorlune::app;
using vorlune::DisplayLinkMode;

namespace {

class AppSettingsTest : public ::testing::Test {
protected:
    // Follows generation at the time of the call, so a path taken before writeStore names the
    // earlier file.
    QString path() const { return dir.filePath(QStringLiteral("preferences-%1.json").arg(generation)); }

    // A new file each time: QSettings keeps files it has read in a cache of its own.
    void writeStore(const QJsonObject &object)
    {
        // Raised before path() is used, so the file written here is the one the test's next path()
        // names.
        ++generation;
        QFile file(path());
        // A failed ASSERT leaves only this function; the test that called it goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(object).toJson());
    }

    // Reads at the current path(), so the settings passed in must have been built since the last
    // change of generation.
    QJsonObject readStore(AppSettings &settings) { return vorlune::app::test::storedPreferences(settings, path()); }

    QTemporaryDir dir;
    // File 0 does not exist unless a test makes the settings write it; writeStore starts with file
    // 1.
    int generation = 0;
};

} // namespace

// Nothing has been written at path(), so each getter has to supply its own default.
TEST_F(AppSettingsTest, AnEmptyStoreGivesEveryDefaultAndStaysEmpty)
{
    AppSettings settings(path());
    EXPECT_EQ(settings.trayStyle(), TrayStyle::currentName);
    EXPECT_EQ(settings.trayMaxWidth(), 240);
    EXPECT_FALSE(settings.showAllDisplaysInTray());
    EXPECT_TRUE(settings.hideDimmedSpaces());
    EXPECT_TRUE(settings.showColorsInTray());
    EXPECT_TRUE(settings.instantSwitching());
    EXPECT_EQ(settings.displayLinkMode(), DisplayLinkMode::independent);
    EXPECT_TRUE(settings.restoreCursorAfterSwitch());
    EXPECT_EQ(settings.gestureVelocity(), 2000);
    EXPECT_FALSE(settings.hasCompletedOnboarding());
    // No locale has a default of its own: nullopt says that none was chosen.
    EXPECT_EQ(settings.speechLocaleID(), std::nullopt);
    EXPECT_FALSE(settings.hideBoardTips());
    EXPECT_FALSE(settings.boardModifierTap());
    EXPECT_FALSE(settings.boardOverviewKey());
    EXPECT_EQ(settings.boardChord(), BoardChord::controlOption);
    EXPECT_EQ(settings.boardNameSize(), 18);
    EXPECT_EQ(settings.boardTileWidth(), 196);
    EXPECT_TRUE(settings.dragToMoveUsesBoard());
    EXPECT_EQ(settings.boardAppIconSize(), 28);
    EXPECT_TRUE(settings.boardShowAppNames());
    EXPECT_TRUE(settings.boardReorderInOverview());
    EXPECT_TRUE(settings.boardOnEveryDisplay());
    EXPECT_TRUE(settings.boardPerDisplay().isEmpty());
    EXPECT_FALSE(settings.windowPreviews());
    EXPECT_TRUE(settings.trackTime());
    EXPECT_EQ(settings.idleThreshold(), 300);
    EXPECT_TRUE(settings.showNotes());
    EXPECT_TRUE(settings.overviewLabels());
    EXPECT_EQ(settings.overviewLabelFontSize(), 13);
    EXPECT_FALSE(settings.overviewLabelUsesColour());
    EXPECT_EQ(settings.overviewLabelOffset(), 0);
    EXPECT_TRUE(settings.overviewLabelsNamedOnly());
    EXPECT_TRUE(settings.spaceHover());
    EXPECT_FALSE(settings.spaceHoverBuiltInOnly());
    EXPECT_TRUE(settings.switchOverlay());
    EXPECT_EQ(settings.switchOverlayDuration(), 1.0);
    EXPECT_TRUE(settings.dragToMove());
    EXPECT_TRUE(settings.dragToMoveClickToPin());
    EXPECT_EQ(settings.dragToMoveModifier(), DragModifier::option);
    EXPECT_FALSE(settings.tourCompleted());
    EXPECT_EQ(settings.tourStep(), 0);
    // Reading must not store the default it returns, or a default changed later would not reach
    // those who never chose a value.
    EXPECT_TRUE(readStore(settings).isEmpty());
}

// The keys do not share one conversion. For switching.instant and menuBar.showAllDisplays a number
// other than zero means on, so 0.5 and 2 both count, and the latter also takes the texts "YES" and
// "1". board.modifierTap is stricter: 1 turns it on, but 2 leaves it at its default, off.
TEST_F(AppSettingsTest, EachKeyIsReadWithItsOwnKindOfReading)
{
    struct Case {
        const char *key;
        QJsonValue stored;
        // Takes the settings as const, so a check can call getters but cannot change what it
        // examines.
        std::function<bool(const AppSettings &)> check;
    };
    // Numbers differ by key as well: menuBar.maxWidth ignores the text "300" and stays at 240 but
    // keeps the fraction of 312.5, while tour.step takes "7" as 7, cuts 3.9 down to 3 and makes 0
    // of "x". Choices match by exact case, so "Linked" falls back to independent where "linked" is
    // taken. voice.locale turns a number into text, 5 into "5", but an array counts as no locale.
    const QList<Case> cases = {
        {"switching.instant", QStringLiteral("1"), [](auto &s) { return s.instantSwitching(); }},
        {"switching.instant", 0, [](auto &s) { return !s.instantSwitching(); }},
        {"switching.instant", false, [](auto &s) { return !s.instantSwitching(); }},
        {"switching.instant", 0.5, [](auto &s) { return s.instantSwitching(); }},
        {"menuBar.maxWidth", QStringLiteral("300"), [](auto &s) { return s.trayMaxWidth() == 240; }},
        {"menuBar.maxWidth", 312.5, [](auto &s) { return s.trayMaxWidth() == 312.5; }},
        {"menuBar.maxWidth", 300, [](auto &s) { return s.trayMaxWidth() == 300; }},
        {"board.modifierTap", 2, [](auto &s) { return !s.boardModifierTap(); }},
        {"board.modifierTap", 1, [](auto &s) { return s.boardModifierTap(); }},
        {"menuBar.showAllDisplays", 2, [](auto &s) { return s.showAllDisplaysInTray(); }},
        {"menuBar.showAllDisplays", QStringLiteral("YES"), [](auto &s) { return s.showAllDisplaysInTray(); }},
        {"menuBar.showAllDisplays", QStringLiteral("1"), [](auto &s) { return s.showAllDisplaysInTray(); }},
        {"menuBar.showAllDisplays", QStringLiteral("no"), [](auto &s) { return !s.showAllDisplaysInTray(); }},
        {"onboarding.completed", true, [](auto &s) { return s.hasCompletedOnboarding(); }},
        {"board.chord", QStringLiteral("OptionTwice"), [](auto &s) { return s.boardChord() == BoardChord::controlOption; }},
        {"board.chord", QStringLiteral("optionTwice"), [](auto &s) { return s.boardChord() == BoardChord::optionTwice; }},
        {"dragToMove.modifier", QStringLiteral("command"), [](auto &s) { return s.dragToMoveModifier() == DragModifier::option; }},
        {"dragToMove.modifier", QStringLiteral("shift"), [](auto &s) { return s.dragToMoveModifier() == DragModifier::shift; }},
        {"displays.linkMode", QStringLiteral("Linked"), [](auto &s) { return s.displayLinkMode() == DisplayLinkMode::independent; }},
        {"displays.linkMode", QStringLiteral("linked"), [](auto &s) { return s.displayLinkMode() == DisplayLinkMode::linked; }},
        {"menuBar.style", QStringLiteral("iconOnly"), [](auto &s) { return s.trayStyle() == TrayStyle::iconOnly; }},
        {"voice.locale", QStringLiteral("en_GB"), [](auto &s) { return s.speechLocaleID() == QStringLiteral("en_GB"); }},
        {"voice.locale", 5, [](auto &s) { return s.speechLocaleID() == QStringLiteral("5"); }},
        {"voice.locale", 0.1, [](auto &s) { return s.speechLocaleID() == QStringLiteral("0.1"); }},
        {"voice.locale", QJsonArray{}, [](auto &s) { return !s.speechLocaleID(); }},
        {"tour.step", QStringLiteral("7"), [](auto &s) { return s.tourStep() == 7; }},
        {"tour.step", 3.9, [](auto &s) { return s.tourStep() == 3; }},
        {"tour.step", QStringLiteral("x"), [](auto &s) { return s.tourStep() == 0; }},
        {"board.perDisplay", QStringLiteral("{}"), [](auto &s) { return s.boardPerDisplay().isEmpty(); }},
    };
    for (const Case &c : cases) {
        // A QJsonDocument holds only an object or an array at its root, so the value is wrapped
        // under "v" to be printed.
        SCOPED_TRACE(std::string(c.key) + " = " + QJsonDocument(QJsonObject{{"v", c.stored}}).toJson(QJsonDocument::Compact).toStdString());
        // The dotted key is one member name of the object, not a path into nested objects.
        writeStore(QJsonObject{{QString::fromLatin1(c.key), c.stored}});
        AppSettings settings(path());
        EXPECT_TRUE(c.check(settings));
    }
}

TEST_F(AppSettingsTest, AssignmentsAreWrittenWithTheirKindsAndReadBack)
{
    {
        // This block ends the first settings, so the values checked after it come from what was
        // stored, not from this object.
        AppSettings settings(path());
        // A negative width is kept as it is: neither the setter nor the getter brings it into a
        // range.
        settings.setTrayMaxWidth(-20);
        // Zero is a value of its own here and must not be taken for a missing one, which would
        // read as 1.0.
        settings.setSwitchOverlayDuration(0);
        settings.setInstantSwitching(false);
        settings.setBoardChord(BoardChord::optionTwice);
        settings.setDisplayLinkMode(DisplayLinkMode::linked);
        settings.setTourStep(4);
        settings.setSpeechLocaleID(QStringLiteral("de_DE"));
        const QJsonObject stored = readStore(settings);
        EXPECT_EQ(stored.value("menuBar.maxWidth"), QJsonValue(-20));
        EXPECT_EQ(stored.value("switchOverlay.duration"), QJsonValue(0));
        EXPECT_EQ(stored.value("switching.instant"), QJsonValue(false));
        // Choices are stored by name, spelled as the reading expects them; a change of case would
        // bring back the default at the next start.
        EXPECT_EQ(stored.value("board.chord"), QJsonValue("optionTwice"));
        EXPECT_EQ(stored.value("displays.linkMode"), QJsonValue("linked"));
        EXPECT_EQ(stored.value("tour.step"), QJsonValue(4));
        EXPECT_EQ(stored.value("voice.locale"), QJsonValue("de_DE"));
    }
    AppSettings again(path());
    EXPECT_EQ(again.trayMaxWidth(), -20);
    EXPECT_EQ(again.switchOverlayDuration(), 0);
    EXPECT_FALSE(again.instantSwitching());
    EXPECT_EQ(again.boardChord(), BoardChord::optionTwice);
    EXPECT_EQ(again.displayLinkMode(), DisplayLinkMode::linked);
    EXPECT_EQ(again.tourStep(), 4);
    EXPECT_EQ(again.speechLocaleID(), QStringLiteral("de_DE"));

    // Clearing the locale removes its key instead of storing an empty text, so the next settings
    // on this file read nullopt again.
    again.setSpeechLocaleID(std::nullopt);
    EXPECT_FALSE(readStore(again).contains("voice.locale"));
    AppSettings third(path());
    EXPECT_EQ(third.speechLocaleID(), std::nullopt);
}

// Both signals come before the new value is stored. A listener must therefore use the value it is
// handed, as the getter still returns the old one.
TEST_F(AppSettingsTest, AnAssignmentAnnouncesBeforeItStoresEvenTheSameValue)
{
    AppSettings settings(path());
    QStringList events;
    QObject::connect(&settings, &AppSettings::objectWillChange, [&] { events << "will"; });
    QObject::connect(&settings, &AppSettings::idleThresholdChanged, [&](double value) {
        // Reads the getter from within the signal to catch which value is stored at that moment.
        events << QStringLiteral("new %1 old %2").arg(value).arg(settings.idleThreshold());
    });
    settings.setIdleThreshold(60);
    settings.setIdleThreshold(60);
    // The first assignment finds the default 300 still stored, the second finds 60. The second
    // changes nothing, yet it is announced in full.
    EXPECT_EQ(events, (QStringList{"will", "new 60 old 300", "will", "new 60 old 60"}));
    EXPECT_EQ(settings.idleThreshold(), 60);

    writeStore({});
    AppSettings fresh(path());
    // An explicit choice is recorded even when it equals the default, so it would outlast a change
    // of that default.
    fresh.setTrackTime(true); // the default, still written
    EXPECT_EQ(readStore(fresh).value("tracking.enabled"), QJsonValue(true));
}

TEST_F(AppSettingsTest, KeysWithSlashesAndBackslashesAreKeptWhole)
{
    // QSettings takes a slash as the separator of groups, so such a key needs care. The %2F is
    // part of the key itself: a decoding step without a matching encoding would turn it into a
    // slash.
    const QString key = QStringLiteral("shortcut.desktop.fullscreen:a/b\\c%2F");
    {
        AppSettings settings(path());
        settings.setValue(key, 5);
        EXPECT_EQ(readStore(settings).value(key), QJsonValue(5));
    }
    AppSettings again(path());
    EXPECT_TRUE(again.contains(key));
    EXPECT_EQ(again.value(key).toInt(), 5);
    // Had the key been split at its slash, its first part might show up as a key of its own.
    EXPECT_FALSE(again.contains(QStringLiteral("shortcut.desktop.fullscreen:a")));
}

TEST_F(AppSettingsTest, LaunchAtLoginWritesAndRemovesTheAutostartEntry)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // Points the configuration folder into the temporary one, so the test neither reads nor
    // changes the autostart entry of whoever runs it.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    const QString entry = dir.filePath(QStringLiteral("config/autostart/vorlune.desktop"));
    EXPECT_EQ(AppSettings::autostartFilePath(), entry);

    AppSettings settings(path());
    // The space in the path matters: without the quotes checked below, Exec would be read as a
    // program "/opt/my" with an argument.
    settings.setLaunchCommand(QStringLiteral("/opt/my apps/vorlune"));
    int announced = 0;
    QObject::connect(&settings, &AppSettings::objectWillChange, [&] { ++announced; });
    EXPECT_FALSE(settings.launchAtLogin());
    settings.setLaunchAtLogin(true);
    EXPECT_TRUE(QFile::exists(entry));
    EXPECT_TRUE(settings.launchAtLogin());
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"/opt/my apps/vorlune\"\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Type=Application\n")));

    settings.setLaunchAtLogin(false);
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(settings.launchAtLogin());
    // One announcement for each of the two calls of setLaunchAtLogin; the launch command was set
    // before the counter was connected.
    EXPECT_EQ(announced, 2);
    // The entry file alone says whether the program starts at login. A copy among the preferences
    // could come to disagree with it.
    EXPECT_TRUE(readStore(settings).isEmpty());
    qputenv("XDG_CONFIG_HOME", saved);
}

TEST_F(AppSettingsTest, ARefusedLaunchAtLoginChangeIsToldAndStillAnnounced)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // A file where the configuration folder should be: nothing can be created under it.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    // The temporary QFile closes at the end of the statement and leaves an empty file behind.
    QFile(blocker).open(QIODevice::WriteOnly);
    qputenv("XDG_CONFIG_HOME", blocker.toUtf8());

    AppSettings settings(path());
    QStringList told;
    settings.onWritten = [&](const QString &file, const QString &reason) { told << file + u'|' + reason; };
    int announced = 0;
    QObject::connect(&settings, &AppSettings::objectWillChange, [&] { ++announced; });
    settings.setLaunchAtLogin(true);
    // The getter reports what is in place, not what was asked for.
    EXPECT_FALSE(settings.launchAtLogin());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(AppSettings::autostartFilePath() + u'|'));
    // The 1 stands for the separator, so the text must go on beyond it with a reason.
    EXPECT_GT(told[0].size(), AppSettings::autostartFilePath().size() + 1) << "no reason is given";
    // Announced although nothing changed, so that a switch already flipped by the user can go back
    // to the real state.
    EXPECT_EQ(announced, 1);

    qputenv("XDG_CONFIG_HOME", saved);
}

TEST_F(AppSettingsTest, LaunchAtLoginIsAskedOfThePlatformEachTimeAndARefusalIsTold)
{
    auto owned = std::make_unique<vorlune::fake::FakeLaunchAtLogin>();
    // The settings take ownership below, so the reference is taken before the move and is good
    // only while they live.
    vorlune::fake::FakeLaunchAtLogin &platform = *owned;
    AppSettings settings(path(), std::move(owned));
    int announced = 0;
    QObject::connect(&settings, &AppSettings::objectWillChange, [&] { ++announced; });
    QStringList failures;
    settings.onWritten = [&](const QString &, const QString &reason) {
        // onWritten is also told of writes that succeeded, with an empty reason; only failures are
        // collected.
        if (!reason.isEmpty())
            failures << reason;
    };

    EXPECT_FALSE(settings.launchAtLogin());
    // No signal tells of this change, so the getter has to ask the platform again instead of
    // remembering its earlier answer.
    platform.on = true; // changed outside the program
    EXPECT_TRUE(settings.launchAtLogin());
    settings.setLaunchAtLogin(false);
    EXPECT_FALSE(platform.on);
    EXPECT_TRUE(failures.isEmpty());

    platform.refusal = QStringLiteral("read-only folder");
    settings.setLaunchAtLogin(true);
    EXPECT_FALSE(settings.launchAtLogin());
    EXPECT_EQ(failures, QStringList{QStringLiteral("read-only folder")});
    // The refused attempt counts as a turn as well: one call turned it off, the other was refused.
    EXPECT_EQ(platform.turns, 2);
    // Only the two assignments are announced, not the change made outside the program.
    EXPECT_EQ(announced, 2);
    EXPECT_TRUE(readStore(settings).isEmpty());
}

TEST_F(AppSettingsTest, AFileWithAKeyNoLongerReadStillLoadsAndTheRestIsRead)
{
    // Earlier versions kept a crash-report switch.
    QStringList lines;
    SystemLog::setSink([&](const QString &line) { lines << line; });
    // One key is unknown to the settings, the other is set against its default of true, which
    // proves that the rest of the file was read.
    writeStore({{QStringLiteral("privacy.crashReports"), true}, {QStringLiteral("switching.instant"), false}});
    AppSettings settings(path());
    EXPECT_FALSE(settings.instantSwitching());
    settings.setShowNotes(false);
    settings.sync();
    // Second settings on the same file see the change, as sync() has written it by then.
    EXPECT_FALSE(AppSettings(path()).showNotes());
    EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
    // The sink refers to the local list, so it is taken away before the list goes.
    SystemLog::setSink({});
}

TEST_F(AppSettingsTest, ADamagedFileIsSetAsideBeforeTheStoreWritesAgain)
{
    QStringList lines;
    SystemLog::setSink([&](const QString &line) { lines << line; });
    // Raised by hand, because writeStore can only write complete JSON.
    ++generation;
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Cut off within the word false. Nothing is salvaged from it, so the getter below gives
        // the default, true.
        file.write("{\"switching.instant\": fal");
    }
    {
        AppSettings settings(path());
        EXPECT_TRUE(settings.instantSwitching());
        settings.setInstantSwitching(false);
        settings.sync();
        EXPECT_EQ(settings.value(QStringLiteral("switching.instant")), QVariant(false));
    }
    AppSettings again(path());
    EXPECT_FALSE(again.instantSwitching());
    // Two settings were opened but only one line was logged: by the second opening the damaged
    // file had been replaced by a readable one.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Vorlune: the preferences file was damaged and was set aside as ")));
    // Takes everything after the first " as ", so a path that contained the same letters would
    // still come out whole.
    QFile aside(lines[0].section(QStringLiteral(" as "), 1));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("{\"switching.instant\": fal"));
    SystemLog::setSink({});
}

TEST_F(AppSettingsTest, ALinkOrOversizedFileIsLeftAloneAndTheRunKeepsItsOwnPreferences)
{
    ++generation;
    // The target lies beside the link with content that is not JSON, so any write through the link
    // would show.
    const QString target = path() + QStringLiteral(".target");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("root:x:0:0");
    }
    ASSERT_TRUE(QFile::link(target, path()));
    {
        AppSettings settings(path());
        ASSERT_TRUE(settings.startupProblem());
        EXPECT_EQ(settings.startupProblem()->reason, "it is a symbolic link, which Vorlune does not follow");
        settings.setInstantSwitching(false);
        settings.sync();
        // The change holds for this run although the file at the path is left alone.
        EXPECT_FALSE(settings.instantSwitching());
    }
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "root:x:0:0");
    // The link itself must survive too. Saving by renaming a new file over the path would spare
    // the target but replace the link.
    EXPECT_TRUE(QFileInfo(path()).isSymLink());

    ++generation;
    {
        QFile large(path());
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        // One byte beyond the limit is enough to be refused; resize gives the file its length
        // without the test writing that much data.
        ASSERT_TRUE(large.resize(vorlune::storedfile::sizeLimit + 1));
    }
    AppSettings settings(path());
    ASSERT_TRUE(settings.startupProblem());
    EXPECT_TRUE(settings.startupProblem()->reason.startsWith("it is larger than"));
    // Unlike a damaged file, the large one stays where it was, at its full size.
    EXPECT_EQ(QFileInfo(path()).size(), vorlune::storedfile::sizeLimit + 1);
}

TEST_F(AppSettingsTest, AnEmptyFileIsSetAsideAndToldLikeADamagedOne)
{
    ++generation;
    {
        QFile file(path());
        // Opening for writing creates the file, and nothing is put into it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    AppSettings settings(path());
    ASSERT_TRUE(settings.startupProblem());
    EXPECT_EQ(settings.startupProblem()->reason, "it is empty");
    // keptAt is set only when the file was moved aside, so it is checked before it is used.
    ASSERT_TRUE(settings.startupProblem()->keptAt);
    EXPECT_TRUE(QFileInfo::exists(*settings.startupProblem()->keptAt));
}

TEST_F(AppSettingsTest, AFailedWriteIsToldWithItsReason)
{
    // The folder turns into a file: no write there can succeed, whoever runs the test.
    const QString folder = dir.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/preferences.json");
    // Built while the folder is still usable, so the failure comes from the write and not from the
    // start.
    AppSettings settings(file);
    QStringList told;
    settings.onWritten = [&](const QString &written, const QString &reason) { told << written + u'|' + reason; };
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".away")));
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    settings.setInstantSwitching(false);
    settings.sync();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(file + u'|'));
    EXPECT_GT(told[0].size(), file.size() + 1) << "no reason given";

    // The blocking file has to go first, as the folder needs its name back.
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(folder + QStringLiteral(".away"), folder));
}

TEST_F(AppSettingsTest, AWriteThatFailsIsToldOnceAndTheNextChangeStoresItOnceTheFolderIsWritable)
{
    const QString folder = dir.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/preferences.json");
    AppSettings settings(file);
    // Stands between the settings and the user: it hears of each write and passes on only the
    // first failure of a series.
    vorlune::WriteFailures failures;
    QStringList told;
    failures.tell = [&](const QString &, const QString &reason) { told << reason; };
    // Successes must be passed on too, as a write with an empty reason is what ends a series of
    // failures.
    settings.onWritten = [&](const QString &written, const QString &reason) { failures.report(written, reason); };
    // Swaps the folder for a plain file. Each call has to be undone by freeFolder before the next,
    // or the renames would find their names taken.
    const auto blockFolder = [&] {
        ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".away")));
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    };
    const auto freeFolder = [&] {
        ASSERT_TRUE(QFile::remove(folder));
        ASSERT_TRUE(QDir().rename(folder + QStringLiteral(".away"), folder));
    };
    // readStore would look at path(), but these settings were built on another file.
    const auto stored = [&] { return vorlune::app::test::storedPreferences(settings, file); };

    blockFolder();
    settings.setInstantSwitching(false);
    settings.sync();
    settings.setTrackTime(false);
    settings.sync();
    // Two changes and two failed writes, but a single message.
    EXPECT_EQ(told.size(), 1) << "told at every change, not once";
    EXPECT_TRUE(failures.isFailing(file));

    freeFolder();
    // Only this change follows the repair, yet the write has to carry the two that failed before
    // it as well.
    settings.setShowNotes(false);
    settings.sync();
    EXPECT_FALSE(failures.isFailing(file));
    const QJsonObject afterRetry = stored();
    EXPECT_EQ(afterRetry.value(prefkey::instantSwitching), QJsonValue(false)) << "the change that failed is lost";
    EXPECT_EQ(afterRetry.value(prefkey::trackTime), QJsonValue(false));
    EXPECT_EQ(afterRetry.value(prefkey::showNotes), QJsonValue(false));

    // A new failure is a new episode, told again.
    blockFolder();
    settings.setSpaceHover(false);
    settings.sync();
    // The success in between closed the first series, so this failure is told although the file is
    // the same.
    EXPECT_EQ(told.size(), 2);
    freeFolder();
    // Goes back to the default, which is written out like any other value.
    settings.setSpaceHover(true);
    settings.sync();
    EXPECT_EQ(stored().value(prefkey::spaceHover), QJsonValue(true));
    EXPECT_FALSE(failures.isFailing(file));
}
