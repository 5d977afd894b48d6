#include "Journey.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace vorlune::test;

TEST_F(Journey, AnArriveAutomationMadeInTheEditorRunsWhenTheDesktopIsShown)
{
    ASSERT_TRUE(setDesktops(4, 0));
    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(pickFromTrayMenu({"Desktop 2", "Name"}));
    ASSERT_TRUE(waitForWindow("Name Desktop 2")) << "no naming dialog";
    type("Build");
    key("Return");
    ASSERT_TRUE(waitForNoWindow("Name Desktop 2"));

    ASSERT_TRUE(pickFromTrayMenu({"Settings"}));
    ASSERT_TRUE(waitForWindow("Vorlune Settings"));
    ASSERT_TRUE(clickItem("Automations"));
    ASSERT_TRUE(clickItem("Build"));
    ASSERT_TRUE(clickItem("Add automation"));
    ASSERT_TRUE(waitForText("New automation"));

    // The trigger picker follows the name; On Enter is the first trigger.
    ASSERT_TRUE(clickItem("Name", "text"));
    key("Tab Home");
    ASSERT_TRUE(waitForText("Runs when you arrive at this desktop."));
    // The kind picker stands before the text field: moved through with keys, as closed pickers are.
    ASSERT_TRUE(clickItem("What to open", "text"));
    key("shift+Tab Home Down Down Down");
    ASSERT_TRUE(waitForItemNamed("Run shell command", "combo box"));
    ASSERT_TRUE(clickItem("Shell command"));
    const QString marker = homePath() + "/arrived.txt";
    type("echo arrived > " + marker);
    ASSERT_TRUE(clickItem("Add", "push button"));
    ASSERT_TRUE(waitForText("Run a shell script"));

    ASSERT_TRUE(waitFor([&] {
        const QJsonArray automations =
            QJsonDocument::fromJson(readData("automations.json")).object().value("automations").toArray();
        return automations.size() == 1 && automations[0].toObject().value("trigger").toString() == "onEnter"
            && automations[0].toObject().value("actions").toArray().size() == 1;
    })) << readData("automations.json").toStdString();
    EXPECT_FALSE(QFile::exists(marker));

    ASSERT_TRUE(switchTo(1));
    ASSERT_TRUE(waitFor([&] {
        QFile file(marker);
        return file.open(QIODevice::ReadOnly) && file.readAll() == "arrived\n";
    })) << "the automation did not run on arrival";
}
