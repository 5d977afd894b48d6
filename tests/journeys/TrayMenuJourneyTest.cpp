#include "Journey.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace vorlune::test;

namespace {

class TrayMenuJourney : public Journey {
protected:
    // The stored name of the desktop with this identity, as desktops.json holds it.
    QString storedName(const QString &uuid) const
    {
        const QJsonObject desktops = QJsonDocument::fromJson(readData("desktops.json")).object().value("desktops").toObject();
        return desktops.value(uuid).toObject().value("name").toString();
    }
};

} // namespace

TEST_F(TrayMenuJourney, SwitchesRenamesAndJumpsBack)
{
    ASSERT_TRUE(setDesktops(4, 0));
    ASSERT_TRUE(startVorlune());

    ASSERT_TRUE(pickFromTrayMenu({"Desktop 3", "Switch to This Desktop"}));
    ASSERT_TRUE(waitFor([&] { return currentDesktop() == 2u; })) << "the menu did not switch to desktop 3";

    ASSERT_TRUE(pickFromTrayMenu({"Rename Current Desktop"}));
    ASSERT_TRUE(waitForWindow("Name Desktop 3")) << "no naming dialog";
    type("Research");
    key("Return");
    ASSERT_TRUE(waitForNoWindow("Name Desktop 3"));
    const QStringList uuids = desktopUuids();
    ASSERT_EQ(uuids.size(), 4);
    EXPECT_TRUE(waitFor([&] { return storedName(uuids[2]) == "Research"; })) << readData("desktops.json").toStdString();

    ASSERT_TRUE(pickFromTrayMenu({"Jump Back"}));
    EXPECT_TRUE(waitFor([&] { return currentDesktop() == 0u; })) << "jump back did not return to desktop 1";
    EXPECT_EQ(desktopUuids(), uuids);
}
