/*
 * Starts Vorlune on stored files it cannot use, a broken JSON file and a symbolic link, and checks
 * that it alerts the user, keeps running and preserves what was there. The bad file has to be in
 * place before launchTelling, which starts the program, answers the alert and leaves the process
 * in a field for the test to end.
 */
#include "Journey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace vorlune::test;

namespace {

class StoredFilesJourney : public Journey {
protected:
    // Starts Vorlune on a damaged stored file: it must tell the user `heading` with
    // `detail`, then go on running in the tray.
    testing::AssertionResult launchTelling(const QString &heading, const QString &detail)
    {
        vorlune = launchVorlune();
        if (testing::AssertionResult told = acknowledgeAlert(heading, detail); !told)
            return told;
        if (!waitFor([&] { return trayIconEmbedded(); }, 20'000))
            return testing::AssertionFailure() << "no tray icon after the alert";
        if (vorlune->state() != QProcess::Running)
            return testing::AssertionFailure() << "Vorlune stopped after the alert";
        return testing::AssertionSuccess();
    }

    // Null until launchTelling has run.
    QProcess *vorlune = nullptr;
};

} // namespace

TEST_F(StoredFilesJourney, TheUserIsToldWhereADamagedIdentitiesFileWasKept)
{
    ASSERT_TRUE(setDesktops(3, 0));
    writeData("desktop-identities.json", "{ \"version\": 1, \"desktops\": [ broken");
    ASSERT_TRUE(launchTelling("Your desktops' identities could not be read", "desktop-identities.json.corrupt-"));

    const QStringList kept = QDir(dataPath()).entryList({"desktop-identities.json.corrupt-*"}, QDir::Files);
    // Exactly one copy is expected, and front() below needs a list that is not empty.
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readData(kept.front()), QByteArray("{ \"version\": 1, \"desktops\": [ broken"));
    // The program goes on with a sound file of its own.
    EXPECT_TRUE(waitFor([&] { return readData("desktop-identities.json").contains("\"nextId\""); }));
}

TEST_F(StoredFilesJourney, ALinkInPlaceOfTheNamesFileIsNeverWrittenThroughAndTheUserIsTold)
{
    ASSERT_TRUE(setDesktops(2, 0));
    const QString target = homePath() + "/elsewhere.txt";
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not Vorlune's to change");
    }
    // A link cannot be made in a folder that does not exist yet.
    ASSERT_TRUE(QDir().mkpath(dataPath()));
    ASSERT_TRUE(QFile::link(target, dataPath("desktops.json")));
    ASSERT_TRUE(launchTelling("Your desktop names could not be read", "symbolic link"));

    vorlune->terminate();
    // The target is read only after the process has ended, so that a write on the way out would
    // show as well.
    ASSERT_TRUE(vorlune->waitForFinished(endingMs));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "not Vorlune's to change");
    EXPECT_TRUE(QFileInfo(dataPath("desktops.json")).isSymLink());
}
