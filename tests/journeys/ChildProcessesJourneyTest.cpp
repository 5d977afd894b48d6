#include "Journey.h"

#include "core/automations/ProcessTable.h"
#include "support/FakeUserSystemd.h"
#include "support/PrivateXServer.h"

#include <QFile>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace vorlune::test;
using vorlune::testing::processIdsWith;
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

    // Kills Vorlune as a crash would, checks that the automation's processes
    // outlived it, and starts Vorlune again.
    testing::AssertionResult crashAndStartAgain()
    {
        vorlune()->kill();
        if (!vorlune()->waitForFinished(10'000))
            return testing::AssertionFailure() << "Vorlune did not end";
        // The shell died with the program; what it started in the background is left.
        if (!waitFor([&] { return !trayIconEmbedded(); }))
            return testing::AssertionFailure() << "the tray icon stayed";
        if (const int left = processesWith("sleep " + marker); left != 2)
            return testing::AssertionFailure() << left << " of the automation's 2 processes outlived the crash";
        if (!startVorlune())
            return testing::AssertionFailure() << "Vorlune did not start again";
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
    ASSERT_TRUE(crashAndStartAgain());
    EXPECT_TRUE(waitFor([&] { return processesWith("sleep " + marker) == 0; }));
}

TEST_F(ChildProcessesJourney, WithAUserSystemdWhatACrashedRunLeftRunningIsFoundInItsScope)
{
    PrivateBus bus;
    FakeUserSystemd systemd(bus.address());
    ASSERT_TRUE(systemd.startService());
    environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    ASSERT_TRUE(runLingeringAutomation());
    // The automation's shell went into a scope of its own, and what it started with it.
    const auto scopes = systemd.scopes();
    ASSERT_EQ(scopes.size(), 1);
    const QString unit = scopes.cbegin().key();
    ASSERT_EQ(scopes.cbegin().value().size(), 1);
    const uint shell = scopes.cbegin().value().first();
    for (const int pid : processIdsWith("sleep " + marker)) {
        QFile stat("/proc/" + QString::number(pid) + "/stat");
        ASSERT_TRUE(stat.open(QIODevice::ReadOnly));
        const QByteArray line = stat.readAll();
        EXPECT_EQ(line.mid(line.lastIndexOf(')') + 2).split(' ').value(3).toUInt(), shell);
    }

    ASSERT_TRUE(crashAndStartAgain());
    EXPECT_TRUE(waitFor([&] { return processesWith("sleep " + marker) == 0; }));
    EXPECT_TRUE(systemd.listed().contains(unit));
}
