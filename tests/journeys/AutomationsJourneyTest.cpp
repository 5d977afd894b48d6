#include "Journey.h"

#include <QFile>

using namespace vorlune::test;


namespace {

class AutomationsJourney : public Journey {
protected:
    QByteArray automation(const QString &id, const QString &uuid, const char *trigger, const QString &script) const
    {
        return QStringLiteral(R"({"id": "%1", "spaceKey": "%2", "name": "%1", "icon": "bolt", "trigger": "%3",
                                 "isEnabled": true, "actions": [{"runShell": {"script": "%4"}}]})")
            .arg(id, uuid, QString::fromLatin1(trigger), script)
            .toUtf8();
    }

    QByteArray lines() const
    {
        QFile file(homePath() + "/arrivals");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(AutomationsJourney, ArriveAndLeaveActionsRunWhenAnotherProgramSwitches)
{
    ASSERT_TRUE(setDesktops(4, 0));
    ASSERT_TRUE(startVorlune());
    const QStringList uuids = desktopUuids();
    ASSERT_EQ(uuids.size(), 4);
    ASSERT_TRUE(stopVorlune());

    const QString log = homePath() + "/arrivals";
    writeData("automations.json", "{\"schemaVersion\": 1, \"automations\": ["
                                      + automation("arrive", uuids[2], "onEnter", "echo arrived >> " + log) + ", "
                                      + automation("leave", uuids[2], "onExit", "echo left >> " + log) + "]}");
    ASSERT_TRUE(startVorlune());

    ASSERT_TRUE(switchTo(2));
    EXPECT_TRUE(waitFor([&] { return lines() == "arrived\n"; })) << lines().toStdString();
    ASSERT_TRUE(switchTo(0));
    EXPECT_TRUE(waitFor([&] { return lines() == "arrived\nleft\n"; })) << lines().toStdString();
}
