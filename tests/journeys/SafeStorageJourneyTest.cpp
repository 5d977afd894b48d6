#include "Journey.h"

#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

using namespace vorlune::test;

namespace {

class SafeStorageJourney : public Journey {
protected:
    static QByteArray contentOf(const QString &path) { return fileContents(path, "(gone)"); }

    // Opens this desktop's note from the tray unless it came back open; a note that
    // came back open is clicked into, as a user does to type in it. A note `leftOpen`
    // at the last quit is given long to come back: the tray's item would close it.
    std::optional<quint32> openNote(const QString &title, bool leftOpen = false)
    {
        if (const auto open = waitForWindow(title, leftOpen ? 15'000 : 0)) {
            clickAt(windowGeometry(*open).center());
            return open;
        }
        if (!pickFromTrayMenu({"Note for This Desktop"}))
            return std::nullopt;
        return waitForWindow(title);
    }

    // Opens the Board with its shortcut and names the selected tile, the current desktop's,
    // in place of a name of up to 12 letters.
    testing::AssertionResult nameFirstTile(const QString &name)
    {
        if (auto opened = openBoard(); !opened)
            return opened;
        // The name being edited starts as the one stored; BackSpace takes it away.
        key("ctrl+Return" + QString(" BackSpace").repeated(12));
        type(name);
        key("Return Escape");
        return testing::AssertionSuccess();
    }

    // Mounts a small tmpfs over `folder`, for the test to fill; it goes, once Vorlune
    // has stopped, when the test ends.
    testing::AssertionResult mountSmallFolder(const QString &folder)
    {
        const QStringList mount{"-t", "tmpfs", "-o", "size=200k", "tmpfs", folder};
        if (!QDir().mkpath(folder) || QProcess::execute("mount", mount) != 0)
            return testing::AssertionFailure() << "no tmpfs could be mounted at " << folder.toStdString();
        m_mounted << folder;
        return testing::AssertionSuccess();
    }

    void TearDown() override
    {
        if (!m_mounted.isEmpty())
            (void)stopVorlune();
        for (const QString &folder : std::as_const(m_mounted))
            QProcess::execute("umount", {"-l", folder});
        Journey::TearDown();
    }

private:
    QStringList m_mounted;
};

} // namespace

TEST_F(SafeStorageJourney, ANoteFolderThatIsALinkKeepsItsFilesAndTheUserIsToldWhyTheNoteIsNotSaved)
{
    ASSERT_TRUE(startOnDesktops(2, 1));
    const auto first = openNote("Desktop 2");
    ASSERT_TRUE(first) << "the note of desktop 2 did not open";
    // Written once typed into: a note left unchanged is never written.
    ASSERT_TRUE(waitFor([&] { return activeWindow() == first; })) << "the note did not take the keyboard";
    type("a");
    ASSERT_TRUE(pickFromTrayMenu({"Quit Vorlune"}));
    ASSERT_TRUE(vorlune()->waitForFinished(endingMs));
    const QStringList packages = QDir(dataPath("Notes")).entryList({"*.rtfd"}, QDir::Dirs);
    ASSERT_EQ(packages.size(), 1);
    const QString package = dataPath("Notes/" + packages.front());

    // The user's own folder, linked in place of the note.
    const QString keep = homePath() + "/keep";
    ASSERT_TRUE(QDir().mkpath(keep));
    writeFile(keep + "/letter.txt", "Dear all");
    writeFile(keep + "/index.html", "<p>mine</p>");
    ASSERT_TRUE(QDir(package).removeRecursively());
    ASSERT_TRUE(QFile::link(keep, package));

    ASSERT_TRUE(startVorlune());
    const auto note = openNote("Desktop 2", true);
    ASSERT_TRUE(note) << "the note of desktop 2 did not open";
    // Told as the note comes back, empty; the user closes the alert and types on.
    EXPECT_TRUE(acknowledgeAlert("Your note could not be read", "symbolic link"));
    EXPECT_TRUE(waitFor([&] { return !showsText("Your note could not be read"); })) << "the alert stayed";
    clickAt(windowGeometry(*note).center());
    EXPECT_TRUE(waitFor([&] { return activeWindow() == *note; }));
    type("b");
    // The alert said changes are not saved there: no second one says otherwise.
    EXPECT_FALSE(waitForText("A change could not be saved", 3'000)) << "told twice";
    EXPECT_TRUE(waitFor([&] { return activeWindow() == note; })) << "the note lost the keyboard";

    ASSERT_TRUE(stopVorlune());
    EXPECT_EQ(contentOf(keep + "/letter.txt"), "Dear all");
    EXPECT_EQ(contentOf(keep + "/index.html"), "<p>mine</p>");
    EXPECT_TRUE(QFileInfo(package).isSymLink());
    EXPECT_TRUE(QDir(dataPath("Notes")).entryList({"*.saving-*"}, QDir::AllEntries | QDir::Hidden | QDir::System).isEmpty());
}

TEST_F(SafeStorageJourney, ANotesFolderThatIsALinkIsToldOnceAtStartAndItsNotesAreNeitherShownNorChanged)
{
    const QStringList uuids = identifyDesktops(2, 0);
    ASSERT_EQ(uuids.size(), 2);
    // The user's own folder, linked in place of the notes folder, with a note of desktop 1 in it.
    const QString keep = homePath() + "/keep";
    const QString package = QString(uuids[0]).replace("-", "%2D") + ".rtfd";
    ASSERT_TRUE(QDir().mkpath(keep + "/" + package));
    writeFile(keep + "/letter.txt", "Dear all");
    writeFile(keep + "/" + package + "/index.html", "<p>Kept in the linked folder</p>");
    ASSERT_TRUE(QDir(dataPath("Notes")).removeRecursively());
    ASSERT_TRUE(QFile::link(keep, dataPath("Notes")));

    QProcess *vorlune = launchVorlune();
    EXPECT_TRUE(acknowledgeAlert("Your notes are not shown", "symbolic link"));
    ASSERT_TRUE(waitFor([&] { return trayIconEmbedded(); }, 20'000));
    const auto note = openNote("Desktop 1");
    ASSERT_TRUE(note) << "the note of desktop 1 did not open";
    EXPECT_FALSE(showsText("Kept in the linked folder")) << "a note was read through the link";
    clickAt(windowGeometry(*note).center());
    EXPECT_TRUE(waitFor([&] { return activeWindow() == *note; }));
    type("a");
    // The text's save, a second after the typing, and the placement's fail as the start said.
    EXPECT_FALSE(waitFor([&] { return showsText("could not be saved"); }, 5'000)) << "told again at a save";
    EXPECT_EQ(activeWindow(), note);

    vorlune->terminate();
    ASSERT_TRUE(vorlune->waitForFinished(endingMs));
    QStringList kept = QDir(keep).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    kept.sort();
    EXPECT_EQ(kept, (QStringList{package, "letter.txt"})) << "a note was written through the link";
    EXPECT_EQ(contentOf(keep + "/letter.txt"), "Dear all");
    EXPECT_EQ(contentOf(keep + "/" + package + "/index.html"), "<p>Kept in the linked folder</p>");
    EXPECT_TRUE(QFileInfo(dataPath("Notes")).isSymLink());
}

TEST_F(SafeStorageJourney, AFullDataFolderTellsTheUserKeepsTheStoredNamesAndSavesOnceThereIsRoom)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a full data folder is a small tmpfs mounted for the test, which takes root";
    ASSERT_TRUE(setDesktops(2, 0));
    ASSERT_TRUE(mountSmallFolder(dataPath()));

    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(nameFirstTile("Before"));
    const QStringList uuids = desktopUuids();
    ASSERT_EQ(uuids.size(), 2);
    ASSERT_TRUE(waitFor([&] { return storedName(uuids[0]) == "Before"; }));

    // Whatever room is left goes to a file of the user's.
    const QString filler = dataPath("filler");
    QProcess::execute("dd", {"if=/dev/zero", "of=" + filler, "bs=4k"});
    // The time tracking writes at the next switch and is told first; the user closes
    // its alert before naming.
    ASSERT_TRUE(switchTo(1));
    ASSERT_TRUE(switchTo(0));
    EXPECT_TRUE(acknowledgeAlert("A change could not be saved", "tracking.sqlite"));
    ASSERT_TRUE(nameFirstTile("After"));
    EXPECT_TRUE(waitForText("A change could not be saved", 20'000)) << "the user was not told";
    EXPECT_TRUE(showsText("desktops.json")) << "the alert does not name the file";
    EXPECT_TRUE(showsText("No space left on device")) << "the alert does not say why";
    EXPECT_EQ(storedName(uuids[0]), "Before") << "what was stored was damaged";
    EXPECT_TRUE(acknowledgeAlert("A change could not be saved", "desktops.json"));

    // Room again: the next change is saved, with the one that failed.
    ASSERT_TRUE(QFile::remove(filler));
    ASSERT_TRUE(nameFirstTile("Again"));
    EXPECT_TRUE(waitFor([&] { return storedName(uuids[0]) == "Again"; })) << storedName(uuids[0]).toStdString();
}

TEST_F(SafeStorageJourney, AFullDataFolderKeepsTheNoteSavedBeforeWholeAndTellsTheUserItsTextWasNotSaved)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a full data folder is a small tmpfs mounted for the test, which takes root";
    ASSERT_TRUE(setDesktops(2, 0));
    ASSERT_TRUE(mountSmallFolder(dataPath()));

    ASSERT_TRUE(startVorlune());
    const auto note = openNote("Desktop 1");
    ASSERT_TRUE(note) << "the note of desktop 1 did not open";
    EXPECT_TRUE(waitFor([&] { return activeWindow() == *note; })) << "the note did not take the keyboard";
    type("Buy milk");
    QString document;
    ASSERT_TRUE(waitFor([&] {
        const QStringList packages = QDir(dataPath("Notes")).entryList({"*.rtfd"}, QDir::Dirs);
        document = packages.size() == 1 ? dataPath("Notes/" + packages.front() + "/index.html") : QString();
        return contentOf(document).contains("Buy milk");
    })) << "the note was not saved";
    const QByteArray saved = contentOf(document);

    // Whatever room is left goes to a file of the user's.
    QProcess::execute("dd", {"if=/dev/zero", "of=" + dataPath("filler"), "bs=4k"});
    type(" and bread");
    // The time tracking may find the disk full first; the user closes its alert.
    EXPECT_TRUE(waitFor(
        [&] {
            if (showsText("tracking.sqlite"))
                (void)acknowledgeAlert("A change could not be saved", "tracking.sqlite");
            return showsText("index.html");
        },
        20'000))
        << "the user was not told, naming the note's text file";
    EXPECT_TRUE(showsText("A change could not be saved"));
    EXPECT_TRUE(showsText("No space left on device")) << "the alert does not say why";
    EXPECT_EQ(contentOf(document), saved) << "the note saved before was damaged";

    // Quitting saves the note once more, and fails as well.
    ASSERT_TRUE(stopVorlune());
    EXPECT_EQ(contentOf(document), saved) << "the note saved before was damaged at quit";
    EXPECT_TRUE(QDir(QFileInfo(document).absolutePath()).entryList(QDir::Files | QDir::Hidden)
                    == QStringList{"index.html"})
        << "a failed save left a file behind";
}

TEST_F(SafeStorageJourney, AFullConfigFolderIsToldOverTheSettingsWindowAndTheNextPreferenceChangeIsStored)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a full config folder is a small tmpfs mounted for the test, which takes root";
    ASSERT_TRUE(mountSmallFolder(configPath()));
    const auto stored = [&](const QString &key) { return preferences().value(key); };

    ASSERT_TRUE(startWithPreferences(R"({"switching.instant": true})"));
    const auto settings = openSettings();
    ASSERT_TRUE(settings) << "the settings window did not open";
    ASSERT_TRUE(clickItem("Switching"));
    const auto toggle = [&] {
        const auto item = waitForItem([](const ScreenItem &item) {
            return item.name == "Instant switching" && item.role != "label";
        });
        if (item)
            clickAt(item->rect.center() + windowDrift(item->rect.center()));
        return item.has_value();
    };

    // Whatever room is left goes to a file of the user's.
    const QString filler = configPath("filler");
    QProcess::execute("dd", {"if=/dev/zero", "of=" + filler, "bs=4k"});
    ASSERT_TRUE(toggle()) << "no switch for instant switching";
    EXPECT_TRUE(waitForText("A change could not be saved", 20'000)) << "the user was not told";
    EXPECT_TRUE(showsText("preferences.json")) << "the alert does not name the file";
    EXPECT_TRUE(showsText("No space left on device")) << "the alert does not say why";
    EXPECT_TRUE(waitFor([&] { return activeWindow() != settings; })) << "the alert did not take the keyboard";
    EXPECT_EQ(stored("switching.instant"), QJsonValue(true)) << "what was stored was damaged";
    EXPECT_TRUE(acknowledgeAlert("A change could not be saved", "preferences.json"));
    EXPECT_TRUE(waitFor([&] { return activeWindow() == settings; })) << "the settings window did not get the keyboard back";

    // Room again: the next change is stored, with the one that failed.
    ASSERT_TRUE(QFile::remove(filler));
    const auto cursor = waitForItem([](const ScreenItem &item) {
        return item.name == "Return the pointer afterwards" && item.role != "label";
    });
    ASSERT_TRUE(cursor) << "no switch for returning the pointer";
    clickAt(cursor->rect.center() + windowDrift(cursor->rect.center()));
    EXPECT_TRUE(waitFor([&] { return stored("switching.restoreCursor") == QJsonValue(false); }))
        << "the next change was not stored";
    EXPECT_EQ(stored("switching.instant"), QJsonValue(false)) << "the change that failed was lost";
}

TEST_F(SafeStorageJourney, AnApplicationWhoseIconIsAPipeIsOfferedByTheApplicationPickerAndPicked)
{
    // The user's own application, whose icon in the user's theme is a pipe.
    const QString icons = homePath() + "/data/icons/hicolor/48x48/apps";
    ASSERT_TRUE(QDir().mkpath(icons));
    ASSERT_EQ(::mkfifo(QFile::encodeName(icons + "/piped.png").constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(homePath() + "/data/applications"));
    writeFile(homePath() + "/data/applications/piped-tool.desktop",
              "[Desktop Entry]\nType=Application\nName=Piped Tool\nExec=true\nIcon=piped\n");
    ASSERT_TRUE(startOnDesktops(2, 0));
    ASSERT_TRUE(nameFromTrayMenu(2, "Tools"));
    ASSERT_TRUE(addAutomationFor("Tools"));
    // Opening an application is the first kind of action.
    ASSERT_TRUE(clickItem("Choose", "push button"));
    ASSERT_TRUE(waitForWindow("Choose an application")) << "the picker did not open";
    EXPECT_TRUE(waitForItemNamed("Piped Tool")) << "the application is not offered";
    type("Piped");
    key("Return");
    ASSERT_TRUE(waitForNoWindow("Choose an application"));
    ASSERT_TRUE(clickItem("Add", "push button"));
    EXPECT_TRUE(waitFor([&] { return readData("automations.json").contains("piped-tool"); }))
        << readData("automations.json").toStdString();
}

TEST_F(SafeStorageJourney, ARuntimeFolderThatIsALinkIsNotFollowedAndTheUserIsTold)
{
    // The user's own folder, linked in place of the folder of Vorlune's runtime records.
    const QString keep = homePath() + "/keep";
    ASSERT_TRUE(QDir().mkpath(keep));
    writeFile(keep + "/letter.txt", "Dear all");
    ASSERT_TRUE(QFile::link(keep, homePath() + "/runtime/vorlune"));

    ASSERT_TRUE(startVorlune());
    EXPECT_TRUE(acknowledgeAlert("A runtime folder cannot be used", "symbolic link"));
    ASSERT_TRUE(stopVorlune());
    EXPECT_EQ(QDir(keep).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"letter.txt"});
    // Its records were kept where it said instead, and went with the run.
    EXPECT_TRUE(QDir(dataPath()).entryList({"children-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST_F(SafeStorageJourney, AHandOverSocketItCannotUseOrReachIsToldAndNoLaunchEndsSilently)
{
    const QString display = environment.value("DISPLAY").replace(QRegularExpression("[^A-Za-z0-9.]"), "_");
    const QString socket = homePath() + "/runtime/vorlune-" + QString::number(::getuid()) + "-" + display + ".socket";
    // A pipe in place of the socket: no later launch could be heard.
    ASSERT_EQ(::mkfifo(QFile::encodeName(socket).constData(), 0600), 0);
    QProcess *refused = launchVorlune();
    EXPECT_TRUE(acknowledgeAlert("Vorlune cannot start", "hand-over socket"));
    ASSERT_TRUE(refused->waitForFinished(endingMs));
    EXPECT_EQ(refused->exitCode(), 1);
    EXPECT_FALSE(trayIconEmbedded());

    ASSERT_TRUE(QFile::remove(socket));
    ASSERT_TRUE(startVorlune());
    // The running one's socket taken away: a second launch cannot reach it and says so.
    ASSERT_TRUE(QFile::rename(socket, homePath() + "/runtime/moved.socket"));
    QProcess *second = launchVorlune();
    EXPECT_TRUE(acknowledgeAlert("Vorlune cannot start", "could not reach it"));
    ASSERT_TRUE(second->waitForFinished(endingMs));
    EXPECT_EQ(second->exitCode(), 1);
    EXPECT_EQ(vorlune()->state(), QProcess::Running);
}
