/*
 * Checks, from outside the running program, that automations tied to a desktop are stored, run and
 * listed as they should be. The tests act through keys, clicks, the tray menu and wmctrl, then
 * poll for the outcome in automations.json, in files the shell actions write, or on screen. One
 * test writes automations.json by hand while Vorlune is stopped; the others build the automation
 * in the settings and read the file back. Steps that change something are followed by a wait,
 * because the program answers in its own time and the next key goes to whichever window then has
 * the keyboard.
 */
#include "Journey.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace vorlune::test;

namespace {

class AutomationsJourney : public Journey {
protected:
    // Fills a JSON template, with `id` serving as the name too. The script goes in unescaped, so
    // it must hold no double quote or backslash. The single four-argument arg() call substitutes
    // in one pass, which leaves a "%1" inside a script as it is.
    QByteArray automation(const QString &id, const QString &uuid, const char *trigger, const QString &script) const
    {
        return QStringLiteral(R"({"id": "%1", "spaceKey": "%2", "name": "%1", "icon": "bolt", "trigger": "%3",
                                 "isEnabled": true, "actions": [{"runShell": {"script": "%4"}}]})")
            .arg(id, uuid, QString::fromLatin1(trigger), script)
            .toUtf8();
    }

    // A file that cannot be opened reads as empty, so a wait can poll this before the first action
    // has created the file.
    QByteArray lines() const
    {
        QFile file(homePath() + "/arrivals");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(AutomationsJourney, ArriveAndLeaveActionsRunWhenAnotherProgramSwitches)
{
    // This first run is there to learn the desktops' uuids, which the automations need as their
    // spaceKey. Vorlune is stopped again before the file is written, so the next start finds it
    // complete.
    ASSERT_TRUE(startOnDesktops(4, 0));
    const QStringList uuids = desktopUuids();
    ASSERT_EQ(uuids.size(), 4);
    ASSERT_TRUE(stopVorlune());

    const QString log = homePath() + "/arrivals";
    writeData("automations.json", "{\"schemaVersion\": 1, \"automations\": ["
                                      + automation("arrive", uuids[2], "onEnter", "echo arrived >> " + log) + ", "
                                      + automation("leave", uuids[2], "onExit", "echo left >> " + log) + "]}");
    ASSERT_TRUE(startVorlune());

    ASSERT_TRUE(switchTo(2));
    // The whole content is compared: a second "arrived", or a "left" written too early, would fail
    // the test as surely as a missing line.
    EXPECT_TRUE(waitFor([&] { return lines() == "arrived\n"; })) << lines().toStdString();
    ASSERT_TRUE(switchTo(0));
    EXPECT_TRUE(waitFor([&] { return lines() == "arrived\nleft\n"; })) << lines().toStdString();
}

TEST_F(Journey, AnArriveAutomationMadeInTheEditorRunsWhenTheDesktopIsShown)
{
    ASSERT_TRUE(startOnDesktops(4, 0));
    ASSERT_TRUE(nameFromTrayMenu(2, "Build"));
    ASSERT_TRUE(addAutomationFor("Build"));

    // The trigger picker follows the name; On Enter is the first trigger.
    ASSERT_TRUE(clickItem("Name", "text"));
    key("Tab Home");
    ASSERT_TRUE(waitForText("Runs when you arrive at this desktop."));
    // The kind picker stands before the text field: moved through with keys, as closed pickers are.
    ASSERT_TRUE(clickItem("What to open", "text"));
    key("shift+Tab Home Down Down Down");
    // Confirms that the three Downs from the first entry landed on the shell kind before its field
    // is looked for.
    ASSERT_TRUE(waitForItemNamed("Run shell command", "combo box"));
    ASSERT_TRUE(clickItem("Shell command"));
    const QString marker = homePath() + "/arrived.txt";
    type("echo arrived > " + marker);
    ASSERT_TRUE(clickItem("Add", "push button"));
    ASSERT_TRUE(waitForText("Run a shell script"));

    // A missing or half-written file parses to an empty array, so the wait simply goes on.
    ASSERT_TRUE(waitFor([&] {
        const QJsonArray automations =
            QJsonDocument::fromJson(readData("automations.json")).object().value("automations").toArray();
        return automations.size() == 1 && automations[0].toObject().value("trigger").toString() == "onEnter"
            && automations[0].toObject().value("actions").toArray().size() == 1;
    })) << readData("automations.json").toStdString();
    // Making the automation must not run it. Without this check, the marker found after the switch
    // would prove nothing about arriving.
    EXPECT_FALSE(QFile::exists(marker));

    // switchTo counts desktops from 0 and the tray menu from 1, so this is the desktop named
    // "Build" as number 2.
    ASSERT_TRUE(switchTo(1));
    // The content is compared, not just the file's existence, because the shell creates the file
    // before echo writes to it.
    ASSERT_TRUE(waitFor([&] {
        QFile file(marker);
        return file.open(QIODevice::ReadOnly) && file.readAll() == "arrived\n";
    })) << "the automation did not run on arrival";
}

TEST_F(Journey, ADesktopWhoseNameIsRemovedKeepsItsAutomationsUnderItsDisplay)
{
    ASSERT_TRUE(startOnDesktops(3, 0));
    ASSERT_TRUE(nameFromTrayMenu(1, "Work"));
    ASSERT_TRUE(openSettingsPane("Automations"));
    ASSERT_TRUE(clickItem("Work"));
    ASSERT_TRUE(clickItem("Add ready-made"));
    std::optional<ScreenItem> meeting;
    ASSERT_TRUE(waitFor([&] {
        for (const ScreenItem &item : menuItems())
            if (item.name.startsWith("Meeting"))
                meeting = item;
        return meeting.has_value();
    })) << "the ready-made menu did not open";
    clickAt(meeting->rect.center());
    // Reads the file anew at each call, so the same check serves before and after the name is
    // removed.
    const auto stored = [&] {
        return QJsonDocument::fromJson(readData("automations.json")).object().value("automations").toArray();
    };
    ASSERT_TRUE(waitFor([&] { return stored().size() == 1; })) << readData("automations.json").toStdString();
    const auto settings = waitForWindow("Vorlune Settings");
    ASSERT_TRUE(settings);
    // With -i, wmctrl takes the window by its number, here in hexadecimal, and -c asks it to close
    // as its title bar would.
    run({"wmctrl", "-i", "-c", QStringLiteral("0x%1").arg(*settings, 0, 16)});
    ASSERT_TRUE(waitForNoWindow("Vorlune Settings"));

    ASSERT_TRUE(pickFromTrayMenu({"Work", "Remove Name"}));
    const QString uuid = desktopUuids().value(0);
    ASSERT_TRUE(waitFor([&] { return storedName(uuid).isEmpty(); })) << readData("desktops.json").toStdString();
    // The automation is held by the desktop's uuid, not its name, so removing the name must leave
    // this key unchanged.
    EXPECT_EQ(stored().at(0).toObject().value("spaceKey").toString(), uuid);

    // The desktop is there, current, and runs its automations: it is listed where it is.
    ASSERT_TRUE(openSettingsPane("Automations"));
    ASSERT_TRUE(waitForItemNamed("Desktop 1"));
    // Its group may still be open from before the name went.
    if (!waitForItemNamed("Meeting", {}, 2'000)) {
        ASSERT_TRUE(clickItem("Desktop 1"));
    }
    EXPECT_TRUE(waitForItemNamed("Meeting"));
    EXPECT_FALSE(showsText("Forgotten desktops"));
}

// A question a picker asks in turn ("File not found", "Directory not found") holds up
// the picker alone. The Board opened over it takes every key typed, so none answers it
// nor reaches the picker under it; in sight, it leaves the tray's menu to the user, and
// put away, it comes back on a click on the tray icon. Answered, the picker goes on.
TEST_F(AutomationsJourney, APickersOwnQuestionTakesNoKeyMeantForTheBoardAndComesBackOnATrayClick)
{
    const QString folder = homePath() + "/picks";
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(folder + "/plain.txt", "plain\n");
    // `typed` is a path that does not exist, to provoke the question; `picked` is one that does,
    // to finish the picker with.
    struct Case {
        const char *button;
        const char *title;
        QString typed;
        const char *question;
        QString picked;
    };
    const Case cases[] = {
        {"File", "Choose a file", folder + "/plain", "File not found", folder + "/plain.txt"},
        {"Folder", "Choose a folder", folder + "/nosuchdir", "Directory not found", folder},
    };
    ASSERT_TRUE(startOnDesktops(2, 0));
    ASSERT_TRUE(nameFromTrayMenu(2, "Tools"));
    ASSERT_TRUE(addAutomationFor("Tools"));
    // Opening a file or folder is the second kind, in the picker before the text field.
    ASSERT_TRUE(clickItem("What to open", "text"));
    key("shift+Tab Home Down");
    ASSERT_TRUE(waitForItemNamed("Open file or folder", "combo box"));
    // The kind is chosen once, before the loop: the second pass relies on the form still offering
    // files and folders after the first Add.
    for (const Case &pick : cases) {
        SCOPED_TRACE(pick.button);
        ASSERT_TRUE(clickItem(pick.button, "push button"));
        const auto picker = waitForWindow(pick.title);
        ASSERT_TRUE(picker) << "the picker did not open";
        key("ctrl+a");
        type(pick.typed);
        key("Return");
        const auto question = waitForQuestionOver(*picker);
        ASSERT_TRUE(question) << "the picker asked nothing";
        ASSERT_TRUE(waitForText(pick.question));
        ASSERT_TRUE(waitFor([&] { return activeWindow() == question; })) << "the question did not take the keyboard";

        // In the first case the picker holds a path ending in "plain", so ".txt" is just what
        // would complete it to an existing file if the keys got through.
        ASSERT_TRUE(boardTakesTheKeysOver(*question, ".txt"));
        ASSERT_TRUE(comesBackOnATrayClickBeforeTheMenu(*question));
        key("Return");
        // Both conditions matter: the question may be gone a moment before the picker is active,
        // and keys sent in between would miss its field.
        ASSERT_TRUE(waitFor([&] { return !vorluneWindows().contains(*question) && activeWindow() == picker; }))
            << "the picker did not take the keyboard back";
        key("ctrl+a");
        type(pick.picked);
        key("Return");
        ASSERT_TRUE(waitForNoWindow(pick.title)) << "the picker did not pick";
        ASSERT_TRUE(clickItem("Add", "push button"));
        // The closing quote keeps the second pass honest: the folder's path is also the start of
        // the plain.txt path stored by the first pass, and only the folder itself is followed
        // directly by a quote.
        EXPECT_TRUE(waitFor([&] { return readData("automations.json").contains(pick.picked.toUtf8() + '"'); }))
            << readData("automations.json").toStdString();
    }
}
