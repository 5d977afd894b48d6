#include "Journey.h"

#include "core/automations/ProcessTable.h"
#include "support/FakeUserSystemd.h"
#include "support/Files.h"
#include "support/PrivateXServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <thread>
#include <csignal>
#include <unistd.h>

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
    // background processes running, goes there, and waits for them. From `launcher`
    // when one is given.
    testing::AssertionResult runLingeringAutomation(const QStringList &startedBy = {})
    {
        const QStringList uuids = identifyDesktops(2);
        if (uuids.size() != 2)
            return testing::AssertionFailure() << "the desktops were given no identities";
        launcher = startedBy;
        const QJsonObject automation{
            {"id", "lingering"},
            {"spaceKey", uuids[1]},
            {"name", "Lingering"},
            {"icon", "clock"},
            {"trigger", "onEnter"},
            {"isEnabled", true},
            {"actions", QJsonArray{QJsonObject{
                            {"runShell", QJsonObject{{"script", "m=" + marker
                                                                        + "; env -i /bin/sleep $m & /bin/sleep $m & wait"}}}}}},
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

namespace {

// The running children of a process.
QList<int> childrenOf(qint64 pid)
{
    QFile file("/proc/" + QString::number(pid) + "/task/" + QString::number(pid) + "/children");
    QList<int> children;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &child : file.readAll().split(' '))
            if (child.trimmed().toInt() > 0)
                children.append(child.trimmed().toInt());
    }
    return children;
}

bool isRunning(int pid)
{
    QFile file("/proc/" + QString::number(pid) + "/stat");
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = file.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

} // namespace

TEST_F(ChildProcessesJourney, ARestartASecondAfterACrashEndsWhatItLeftRunningWhateverEarlierRunsLeft)
{
    // What earlier runs left in the runtime folder: the record of one that crashed
    // long ago, of one still going (this test stands in for it) and a write a crash cut short.
    const QString records = homePath() + "/runtime/vorlune";
    ASSERT_TRUE(QDir().mkpath(records));
    writeFile(records + "/children-00000000000000000000000000000001", "owner 1 1\n");
    QFile self("/proc/self/stat");
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    const QByteArray selfStat = self.readAll();
    const QString going = records + "/children-00000000000000000000000000000002";
    writeFile(going, "owner " + QByteArray::number(::getpid()) + " "
                         + selfStat.mid(selfStat.lastIndexOf(')') + 2).split(' ').value(19) + "\n");
    writeFile(records + "/children-00000000000000000000000000000003.AbCd12", "");

    // Started by a launcher that never waits for its children: a run killed stays a
    // zombie for a while. The run ends with the launcher, which ends with the test.
    ASSERT_TRUE(runLingeringAutomation(
        {"/bin/sh", "-c", "setpriv --pdeathsig KILL \"$0\" \"$@\" & exec sleep 100000"}));
    const QList<int> crashed = childrenOf(vorlune()->processId());
    ASSERT_EQ(crashed.size(), 1);
    ASSERT_EQ(::kill(crashed[0], SIGKILL), 0);
    ASSERT_TRUE(waitFor([&] { return !isRunning(crashed[0]); }));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_EQ(processesWith("sleep " + marker), 2) << "the automation's processes did not outlive the crash";
    launcher.clear();
    ASSERT_TRUE(startVorlune());

    EXPECT_TRUE(waitFor([&] { return processesWith("sleep " + marker) == 0; }, 20'000));
    // The run still going keeps its record; the crashed ones' go.
    EXPECT_TRUE(QFile::exists(going));
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(records + "/children-00000000000000000000000000000001"); }));
    // A run that ends cleanly leaves no record of its own.
    ASSERT_TRUE(stopVorlune());
    QStringList left = QDir(records).entryList({"children-*"}, QDir::Files);
    left.removeAll("children-00000000000000000000000000000003.AbCd12"); // gone once surely no write is on
    EXPECT_EQ(left, QStringList{"children-00000000000000000000000000000002"});
}

TEST_F(ChildProcessesJourney, AHundredLargeRecordsOfAnEndedRunLeaveTheBoardAndTheTrayMenuAtHand)
{
    // What no run writes: a hundred records of about a megabyte, fifty thousand
    // sessions each, started after now (none can be ended).
    const QString records = homePath() + "/runtime/vorlune";
    ASSERT_TRUE(QDir().mkpath(records));
    QByteArray record = "owner 1 1\n";
    for (int i = 0; i < 50'000; ++i)
        record += "session " + QByteArray::number(100'000 + i) + " 99999999999\n";
    for (int i = 0; i < 100; ++i)
        writeFile(records + QStringLiteral("/children-%1").arg(i, 32, 16, QLatin1Char('0')), record);

    ASSERT_TRUE(startOnDesktops(2));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    key("alt+1");
    EXPECT_TRUE(waitFor([&] { return !vorluneWindows("Vorlune Board").isEmpty(); }, 20'000))
        << "the Board did not open";
    ASSERT_TRUE(waitForItemNamed("Vorlune Board"));
    key("Escape");
    ASSERT_TRUE(waitForNoWindow("Vorlune Board"));
    ASSERT_TRUE(openTrayMenu());
    ASSERT_TRUE(closeMenu());
    ASSERT_TRUE(stopVorlune());

    // The latest were read and went, a few at a time; what is left is whole.
    const QStringList left = QDir(records).entryList({"children-*"}, QDir::Files);
    EXPECT_LT(left.size(), 100);
    for (const QString &name : left)
        EXPECT_EQ(QFileInfo(records + "/" + name).size(), record.size()) << name.toStdString();
}
