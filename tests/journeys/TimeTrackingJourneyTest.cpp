#include "Journey.h"
#include "support/Files.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <csignal>
#include <functional>

using namespace vorlune::test;

namespace {

class TimeTrackingJourney : public Journey {
protected:
    // Records, as the running program's tracking does, time from `start` to `end` in an
    // editor on a desktop called Writing.
    testing::AssertionResult recordInEditorOnWriting(const QDateTime &start, const QDateTime &end) const
    {
        const auto text = [](const QDateTime &at) { return at.toString("yyyy-MM-dd HH:mm:ss.zzz"); };
        if (!waitFor([&] { return QFile::exists(dataPath("tracking.sqlite")); }))
            return testing::AssertionFailure() << "no tracking database";
        const QString inserted = queryTracking(
            QString("INSERT INTO intervals (spaceKey, spaceName, displayUUID, appBundleID, appName, startedAt, "
                    "endedAt, isIdle) VALUES ('writing-desktop', 'Writing', 'Main', 'org.example.editor', 'Editor', "
                    "'%1', '%2', 0); SELECT changes();")
                .arg(text(start), text(end)));
        if (inserted != "1")
            return testing::AssertionFailure() << "the interval was not recorded: " << inserted.toStdString();
        return testing::AssertionSuccess();
    }

    // Saves under `path` in the file dialog that has the keyboard.
    void saveAs(const QString &path)
    {
        key("ctrl+a");
        type(path);
        key("Return");
    }
};

} // namespace

TEST_F(TimeTrackingJourney, AMonthOfTrackedTimeIsExportedAsCsvAndReadsBack)
{
    ASSERT_TRUE(startOnDesktops(4, 0));
    // Time recorded earlier this month: 25 minutes in an editor on a desktop called Writing, within one day, since
    // the export gives a row a day. Just after midnight that is yesterday at noon.
    QDateTime end = QDateTime::currentDateTimeUtc().addSecs(-60);
    QDateTime start = end.addSecs(-25 * 60);
    if (start.toLocalTime().date() != end.toLocalTime().date()) {
        const QDate yesterday = end.toLocalTime().date().addDays(-1);
        if (yesterday.month() != end.toLocalTime().date().month())
            GTEST_SKIP() << "the month began less than half an hour ago: no whole past day to record in";
        start = QDateTime(yesterday, QTime(12, 0)).toUTC();
        end = start.addSecs(25 * 60);
    }
    ASSERT_TRUE(recordInEditorOnWriting(start, end));

    ASSERT_TRUE(openSettingsPane("Time Tracking"));
    ASSERT_TRUE(clickItem("This month"));
    ASSERT_TRUE(waitForText("Writing"));
    // The chart per day comes in a module loaded with the pane: it was found.
    for (const ScreenItem &item : screenItems())
        EXPECT_FALSE(item.name.startsWith("The chart per day cannot be shown")) << item.name.toStdString();
    ASSERT_TRUE(openExportDialog()) << "no file dialog";
    const QString target = homePath() + "/month.csv";
    saveAs(target);

    ASSERT_TRUE(waitFor([&] { return QFile::exists(target); }, 20'000)) << "nothing was written";
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n", Qt::SkipEmptyParts).join("\n").split("\n", Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), "Date,Space ID,Space Name,App,Active (min),Idle (min),Total (min)");
    const QString day = start.toLocalTime().date().toString("yyyy-MM-dd");
    EXPECT_TRUE(lines.contains(day + ",writing-desktop,Writing,Editor,25,0,25")) << bytes.toStdString();
}

// The export's file dialog holds up the settings window only. Put away, it comes back
// with the keyboard on a click on the tray icon; in sight, it leaves the tray's menu to
// the user.
TEST_F(TimeTrackingJourney, TheExportDialogPutAwayComesBackOnATrayClickAndTheTrayMenuStillOpens)
{
    ASSERT_TRUE(startOnDesktops(2, 0));
    ASSERT_TRUE(openSettingsPane("Time Tracking"));
    const auto dialog = openExportDialog();
    ASSERT_TRUE(dialog) << "no file dialog";
    ASSERT_TRUE(comesBackOnATrayClickBeforeTheMenu(*dialog));
    const QString target = homePath() + "/brought-back.csv";
    saveAs(target);
    EXPECT_TRUE(waitFor([&] { return QFile::exists(target); }, 20'000)) << "nothing was written";
}

// Asked whether to replace a file, the export holds up its file dialog only. The Board
// opened over the question takes every key typed, so none answers it and the user's
// file stays; in sight, the question leaves the tray's menu to the user, and put away,
// it comes back on a click on the tray icon.
TEST_F(TimeTrackingJourney, TheQuestionWhetherToReplaceAFileTakesNoKeyMeantForTheBoardAndComesBackOnATrayClick)
{
    ASSERT_TRUE(startOnDesktops(2, 0));
    ASSERT_TRUE(openSettingsPane("Time Tracking"));
    const QString target = homePath() + "/Vorlune-today.csv";
    ASSERT_TRUE(openExportDialog()) << "no file dialog";
    saveAs(target);
    ASSERT_TRUE(waitFor([&] { return fileContents(target).startsWith("\xEF\xBB\xBF"); }, 20'000))
        << "nothing was written";
    const QByteArray own = "Numbers of the user's own\n";
    writeFile(target, own);
    const auto dialog = openExportDialog();
    ASSERT_TRUE(dialog) << "no file dialog";
    saveAs(target);
    const auto question = waitForQuestionOver(*dialog);
    ASSERT_TRUE(question) << "no question whether to replace the file";
    ASSERT_TRUE(waitForText("already exists"));
    ASSERT_TRUE(waitFor([&] { return activeWindow() == question; })) << "the question did not take the keyboard";

    ASSERT_TRUE(boardTakesTheKeysOver(*question, "york"));
    EXPECT_EQ(fileContents(target), own) << "a key typed into the Board replaced the file";
    ASSERT_TRUE(comesBackOnATrayClickBeforeTheMenu(*question));

    // Escape answers No: the dialog is back and the file stays the user's.
    key("Escape");
    ASSERT_TRUE(waitFor([&] { return !vorluneWindows().contains(*question) && activeWindow() == dialog; }))
        << "the dialog did not take the keyboard back";
    EXPECT_EQ(fileContents(target), own);
    // Asked again, the question waits while the tray's Quit ends the run, which answers No.
    saveAs(target);
    ASSERT_TRUE(waitForQuestionOver(*dialog)) << "no question whether to replace the file";
    ASSERT_TRUE(quitFromTray());
    EXPECT_EQ(vorlune()->exitCode(), 0);
    EXPECT_EQ(fileContents(target), own);
}

TEST_F(TimeTrackingJourney, ASessionOfAKilledRunEndsWithItAndStopEndsTheNextRunsSession)
{
    const QStringList uuids = identifyDesktops(3);
    ASSERT_EQ(uuids.size(), 3);
    const QJsonObject automation{
        {"id", "focus"},
        {"spaceKey", uuids[1]},
        {"name", "Focus"},
        {"icon", "clock"},
        {"trigger", "onEnter"},
        {"isEnabled", true},
        {"actions", QJsonArray{QJsonObject{{"session", QJsonObject{{"op", "start"}, {"name", "Focus"}}}}}},
    };
    writeData("automations.json",
              QJsonDocument(QJsonObject{{"schemaVersion", 1}, {"automations", QJsonArray{automation}}}).toJson());
    const auto query = [&](const QString &sql) { return queryTracking(sql); };
    const auto text = [](const QDateTime &at) { return at.toString("yyyy-MM-dd HH:mm:ss.zzz"); };

    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(switchTo(1));
    ASSERT_TRUE(waitFor([&] { return query("SELECT name || '|' || state FROM sessions") == "Focus|running"; }, 20'000))
        << "the automation started no session";
    const QString focused = query("SELECT spaceKey FROM intervals WHERE endedAt IS NULL");
    ASSERT_TRUE(switchTo(2));
    ASSERT_TRUE(waitFor([&] {
        return query("SELECT count(*) FROM intervals WHERE endedAt IS NULL AND spaceKey <> '" + focused + "'") == "1";
    }));
    ::kill(pid_t(vorlune()->processId()), SIGKILL);
    ASSERT_TRUE(vorlune()->waitForFinished(10'000));
    const QDateTime killed = QDateTime::currentDateTimeUtc();

    ASSERT_TRUE(startVorlune());
    // The killed run's session ends with it, before this run began, and its time is counted once.
    EXPECT_EQ(query("SELECT name || '|' || state || '|' || (endedAt <= '" + text(killed) + "') FROM sessions"),
              "Focus|ended|1");
    EXPECT_EQ(query("SELECT count(*) FROM intervals WHERE startedAt < '" + text(killed) + "' AND (endedAt IS NULL OR "
                    "endedAt > '" + text(killed) + "')"), "0");
    EXPECT_EQ(query("SELECT count(*) FROM intervals a JOIN intervals b ON a.id < b.id WHERE "
                    "a.startedAt < ifnull(b.endedAt, '9999') AND b.startedAt < ifnull(a.endedAt, '9999')"), "0");

    // The pane shows it ended; a session started there is ended by Stop.
    ASSERT_TRUE(openSettingsPane("Time Tracking"));
    ASSERT_TRUE(waitForText("Focus"));
    EXPECT_TRUE(showsText("ended"));
    EXPECT_FALSE(showsText("running"));
    ASSERT_TRUE(clickItem("Start", "push button"));
    ASSERT_TRUE(waitFor([&] { return query("SELECT count(*) FROM sessions WHERE state = 'running'") == "1"; }));
    ASSERT_TRUE(waitForText("running"));
    ASSERT_TRUE(clickItem("Stop", "push button"));
    EXPECT_TRUE(waitFor([&] { return query("SELECT count(*) FROM sessions WHERE state <> 'ended'") == "0"; }));
    EXPECT_TRUE(waitFor([&] { return !showsText("running"); }));
}

// However Vorlune ends in order, by its tray menu or as the session ends it, the
// tracking database is left alone in its folder (its write-ahead log and the log's
// index go with Vorlune) and whole: what was recorded before stays, and the time on
// the desktop in view ends with the run.
TEST_F(TimeTrackingJourney, AnOrderlyEndLeavesTheDatabaseWholeAndAloneInItsFolder)
{
    const QString database = dataPath("tracking.sqlite");
    const auto query = [&](const QString &sql) { return queryTracking(sql); };
    struct Ending {
        const char *how;
        std::function<::testing::AssertionResult()> end;
    };
    const Ending endings[] = {
        {"the tray's Quit",
         [&] { return quitFromTray(); }},
        {"SIGTERM", [&] { return stopVorlune(); }},
    };
    ASSERT_TRUE(startOnDesktops(3, 0));
    const QDateTime end = QDateTime::currentDateTimeUtc().addSecs(-3600);
    ASSERT_TRUE(recordInEditorOnWriting(end.addSecs(-25 * 60), end));
    int next = 1;
    for (const Ending &ending : endings) {
        SCOPED_TRACE(ending.how);
        if (vorlune()->state() == QProcess::NotRunning) {
            ASSERT_TRUE(startVorlune());
        }
        ASSERT_TRUE(switchTo(next++));
        // The desktop in view has been so long enough to count.
        QString open;
        ASSERT_TRUE(waitFor([&] {
            open = query("SELECT id FROM intervals WHERE endedAt IS NULL AND "
                         "(julianday('now') - julianday(startedAt)) * 86400 > 2");
            return !open.isEmpty() && !open.contains('\n');
        }, 20'000)) << "no interval of the desktop in view: " << open.toStdString();
        ASSERT_TRUE(ending.end());
        EXPECT_FALSE(QFile::exists(database + "-wal"));
        EXPECT_FALSE(QFile::exists(database + "-shm"));
        EXPECT_EQ(query("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(query("SELECT count(*) FROM intervals WHERE endedAt IS NULL"), "0");
        EXPECT_EQ(query("SELECT endedAt > startedAt FROM intervals WHERE id = " + open), "1");
        EXPECT_EQ(query("SELECT count(*) FROM intervals WHERE spaceName = 'Writing' AND appName = 'Editor'"), "1");
    }
}

// The ranges are one choice to a screen reader: radio buttons, one checked, whose
// action chooses a range as a click does (a second time, it stays chosen), and the
// pane shows the time of the range chosen.
TEST_F(TimeTrackingJourney, TheRangesAreRadioButtonsThatAScreenReaderChoosesFrom)
{
    ASSERT_TRUE(startOnDesktops(3, 0));
    // Time recorded yesterday at noon: in Yesterday and in the last 7 days, not today.
    const QDateTime start = QDateTime(QDate::currentDate().addDays(-1), QTime(12, 0)).toUTC();
    ASSERT_TRUE(recordInEditorOnWriting(start, start.addSecs(25 * 60)));
    ASSERT_TRUE(openSettingsPane("Time Tracking"));

    const QStringList ranges{"Today", "Yesterday", "This week", "Last 7 days", "This month"};
    // The ranges a screen reader reads as checked, once each is read as a radio button.
    const auto checkedRanges = [&](QStringList &checked) {
        checked.clear();
        qsizetype read = 0;
        for (const ScreenItem &item : screenItems()) {
            if (item.role != "radio button" || !ranges.contains(item.name))
                continue;
            ++read;
            if (item.checked.value_or(false))
                checked.append(item.name);
        }
        return read == ranges.size();
    };
    QStringList checked;
    ASSERT_TRUE(waitFor([&] { return checkedRanges(checked) && checked == QStringList{"Today"}; }))
        << "checked: " << checked.join(", ").toStdString();
    ASSERT_FALSE(showsText("Writing"));

    const struct {
        const char *range;
        bool showsWriting;
    } choices[] = {{"Yesterday", true}, {"Yesterday", true}, {"Today", false}, {"Last 7 days", true}};
    for (const auto &choice : choices) {
        SCOPED_TRACE(choice.range);
        ASSERT_TRUE(actOnItem(QString::fromLatin1(choice.range)));
        EXPECT_TRUE(waitFor([&] { return checkedRanges(checked) && checked == QStringList{choice.range}; }))
            << "checked: " << checked.join(", ").toStdString();
        EXPECT_TRUE(waitFor([&] { return showsText("Writing") == choice.showsWriting; }))
            << (choice.showsWriting ? "the range's time is not shown" : "time of another range is shown");
    }
}

