#include "Journey.h"

#include "core/automations/ProcessTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace vorlune::test;
using vorlune::testing::processesWith;
using vorlune::testing::uniqueSleepSeconds;

namespace {

class ChildProcessesJourney : public Journey {
protected:
    // Starts Vorlune with an automation on the second desktop that leaves two
    // background processes running, goes there, and waits for them.
    testing::AssertionResult runLingeringAutomation()
    {
        const QStringList uuids = identifyDesktops(2);
        if (uuids.size() != 2)
            return testing::AssertionFailure() << "the desktops were given no identities";
        const QJsonObject automation{
            {"id", "lingering"},
            {"spaceKey", uuids[1]},
            {"name", "Lingering"},
            {"icon", "clock"},
            {"trigger", "onEnter"},
            {"isEnabled", true},
            {"actions", QJsonArray{QJsonObject{
                            {"runShell", QJsonObject{{"script", "m=" + marker + "; sleep $m & sleep $m & wait"}}}}}},
        };
        writeData("automations.json",
                  QJsonDocument(QJsonObject{{"schemaVersion", 1}, {"automations", QJsonArray{automation}}}).toJson());
        if (!startVorlune() || !switchTo(1))
            return testing::AssertionFailure() << "could not go to the second desktop";
        if (!waitFor([&] { return processesWith("sleep " + marker) == 2; }, 20'000))
            return testing::AssertionFailure() << "the automation's processes did not start";
        return testing::AssertionSuccess();
    }

    const QString marker = uniqueSleepSeconds();
};

} // namespace

TEST_F(ChildProcessesJourney, QuittingEndsWhatAnAutomationLeftRunning)
{
    ASSERT_TRUE(runLingeringAutomation());
    ASSERT_TRUE(stopVorlune());
    EXPECT_TRUE(waitFor([&] { return processesWith("sleep " + marker) == 0; }));
}

TEST_F(ChildProcessesJourney, WhatACrashedRunLeftRunningEndsAtTheNextStart)
{
    ASSERT_TRUE(runLingeringAutomation());
    vorlune()->kill();
    ASSERT_TRUE(vorlune()->waitForFinished(10'000));
    // The shell died with the program; what it started in the background is left.
    ASSERT_TRUE(waitFor([&] { return !trayIconEmbedded(); }));
    EXPECT_EQ(processesWith("sleep " + marker), 2);

    ASSERT_TRUE(startVorlune());
    EXPECT_TRUE(waitFor([&] { return processesWith("sleep " + marker) == 0; }));
}
