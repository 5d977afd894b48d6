/*
 * Starts Vorlune on two data files that are not JSON and follows what the user meets: an alert for
 * each file in turn, then the tray icon. keptCopy reads back what was set aside, to be compared
 * with the bytes writeData put there.
 */
#include "Journey.h"

#include <QDir>
#include <QFile>

using namespace vorlune::test;

namespace {

class DamagedFilesJourney : public Journey {
protected:
    // The bytes of the file set aside for `name`, or nothing when none was kept.
    std::optional<QByteArray> keptCopy(const QString &name) const
    {
        const QStringList kept = QDir(dataPath()).entryList({name + ".corrupt-*"}, QDir::Files);
        // Two kept copies count as none, so a damaged file set aside twice fails the comparison as
        // well.
        if (kept.size() != 1)
            return std::nullopt;
        QFile file(dataPath(kept.front()));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }
};

} // namespace

TEST_F(DamagedFilesJourney, TheUserIsToldWhereEachDamagedFileWasKept)
{
    ASSERT_TRUE(setDesktops(4, 0));
    writeData("desktops.json", "{ this is not json");
    writeData("automations.json", "[ neither is this");
    QProcess *vorlune = launchVorlune();

    ASSERT_TRUE(acknowledgeAlert("Your desktop names could not be read", "desktops.json.corrupt-"));
    ASSERT_TRUE(acknowledgeAlert("Your automations could not be read", "automations.json.corrupt-"));

    EXPECT_TRUE(waitFor([&] { return trayIconEmbedded(); }, 30'000));
    EXPECT_EQ(vorlune->state(), QProcess::Running);
    EXPECT_EQ(keptCopy("desktops.json"), QByteArray("{ this is not json"));
    EXPECT_EQ(keptCopy("automations.json"), QByteArray("[ neither is this"));
}
