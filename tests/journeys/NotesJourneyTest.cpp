#include "Journey.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>

#include <sys/stat.h>

using namespace vorlune::test;

namespace {

class NotesJourney : public Journey {
protected:
    // Every note's stored text, as the files of the Notes folder hold it.
    QByteArray storedNotes() const
    {
        QByteArray all;
        QDirIterator files(dataPath("Notes"), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            all += readData("Notes/" + QDir(dataPath("Notes")).relativeFilePath(files.next()));
        return all;
    }

    // A picture of one colour, as a file holds it.
    static QByteArray picture(QColor colour)
    {
        QImage image(pictureSide, pictureSide, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // How many pixels of the window, as the screen shows it, are of the colour.
    int pixelsOf(quint32 window, QColor colour) const
    {
        const QImage shown = screenPicture(windowGeometry(window));
        int count = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x)
                count += shown.pixelColor(x, y) == colour;
        }
        return count;
    }

    static constexpr int pictureSide = 40;
};

} // namespace

TEST_F(NotesJourney, TheOpenedNoteTakesTheTypingAtOnceAndKeepsItAcrossARestart)
{
    ASSERT_TRUE(startOnDesktops(4, 1));
    ASSERT_TRUE(pickFromTrayMenu({"Note for This Desktop"}));
    const auto note = waitForWindow("Desktop 2");
    ASSERT_TRUE(note) << "the note of desktop 2 did not open";
    EXPECT_TRUE(waitFor([&] { return activeWindow() == *note; })) << "the note did not take the keyboard";
    type("Buy milk");
    EXPECT_EQ(windowDesktop(*note), 1u);

    ASSERT_TRUE(pickFromTrayMenu({"Quit Vorlune"}));
    ASSERT_TRUE(vorlune()->waitForFinished(endingMs));
    EXPECT_TRUE(storedNotes().contains("Buy milk"));

    ASSERT_TRUE(startVorlune());
    EXPECT_TRUE(waitForWindow("Desktop 2")) << "the open note did not come back";
    ASSERT_TRUE(stopVorlune());
    EXPECT_TRUE(storedNotes().contains("Buy milk"));
}

TEST_F(NotesJourney, ANoteShowsPicturesOnlyFromItsOwnFolder)
{
    ASSERT_TRUE(startOnDesktops(2, 0));
    ASSERT_TRUE(pickFromTrayMenu({"Note for This Desktop"}));
    const auto note = waitForWindow("Desktop 1");
    ASSERT_TRUE(note) << "the note of desktop 1 did not open";
    EXPECT_TRUE(waitFor([&] { return activeWindow() == *note; })) << "the note did not take the keyboard";
    type("Pictures");
    ASSERT_TRUE(pickFromTrayMenu({"Quit Vorlune"}));
    ASSERT_TRUE(vorlune()->waitForFinished(endingMs));
    const QStringList packages = QDir(dataPath("Notes")).entryList({"*.rtfd"}, QDir::Dirs);
    ASSERT_EQ(packages.size(), 1);
    const QString package = "Notes/" + packages.front();

    // Red pictures elsewhere (one in the folder Vorlune is started from), a blue one in the
    // note's folder, all named in the note's text by hand.
    const QString elsewhere = homePath() + "/Pictures/elsewhere.png";
    QDir().mkpath(homePath() + "/Pictures");
    QFile outside(elsewhere);
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write(picture(Qt::red));
    outside.close();
    ASSERT_TRUE(QFile::copy(elsewhere, homePath() + "/secret.png"));
    writeData("outside.png", picture(Qt::red));
    writeData(package + "/inside.png", picture(Qt::blue));
    writeData(package + "/index.html", "<p>Pictures <img src=\"" + elsewhere.toUtf8() + "\"> <img src=\"secret.png\"> "
                                       "<img src=\"../../outside.png\"> <img src=\"inside.png\"></p>");

    // The note was open at quit: it comes back with the start.
    ASSERT_TRUE(startVorlune());
    const auto shown = waitForWindow("Desktop 1");
    ASSERT_TRUE(shown) << "the note of desktop 1 did not come back";
    EXPECT_TRUE(waitFor([&] { return pixelsOf(*shown, Qt::blue) == pictureSide * pictureSide; }))
        << "the picture in the note's folder is not shown";
    EXPECT_EQ(pixelsOf(*shown, Qt::red), 0) << "a picture from outside the note's folder is shown";
    ASSERT_TRUE(stopVorlune());
    // The names stay in the note as the user wrote them.
    const QByteArray kept = readData(package + "/index.html");
    EXPECT_TRUE(kept.contains(elsewhere.toUtf8()));
    EXPECT_TRUE(kept.contains("secret.png"));
    EXPECT_TRUE(kept.contains("../../outside.png"));
}

TEST_F(NotesJourney, ADamagedNoteIsSetAsideTheUserIsToldWhereAndTheNoteStartsAfresh)
{
    ASSERT_TRUE(startOnDesktops(2, 0));
    ASSERT_TRUE(pickFromTrayMenu({"Note for This Desktop"}));
    const auto note = waitForWindow("Desktop 1");
    ASSERT_TRUE(note) << "the note of desktop 1 did not open";
    EXPECT_TRUE(waitFor([&] { return activeWindow() == *note; })) << "the note did not take the keyboard";
    type("Buy milk");
    ASSERT_TRUE(pickFromTrayMenu({"Quit Vorlune"}));
    ASSERT_TRUE(vorlune()->waitForFinished(endingMs));
    const QStringList packages = QDir(dataPath("Notes")).entryList({"*.rtfd"}, QDir::Dirs);
    ASSERT_EQ(packages.size(), 1);
    const QString text = "Notes/" + packages.front() + "/index.html";
    const QString record = "Notes/" + packages.front().chopped(5) + ".json";
    const QByteArray junk("\x01\x02\x03 not a note", 15);
    writeData(text, junk);
    writeData(record, R"({"edge": "left", "edgeOff)");

    // The note's place is read at start: the note stays hidden, and the user hears why.
    ASSERT_TRUE(startVorlune());
    EXPECT_TRUE(acknowledgeAlert("Where your note sits could not be read", ".json.corrupt-"));
    ASSERT_TRUE(pickFromTrayMenu({"Note for This Desktop"}));
    ASSERT_TRUE(waitForWindow("Desktop 1")) << "the note of desktop 1 did not open";
    EXPECT_TRUE(acknowledgeAlert("Your note could not be read", "index.html.corrupt-"));
    const QStringList keptTexts = QDir(dataPath("Notes/" + packages.front())).entryList({"index.html.corrupt-*"});
    ASSERT_EQ(keptTexts.size(), 1);
    EXPECT_EQ(readData("Notes/" + packages.front() + "/" + keptTexts.front()), junk);
    const QStringList keptRecords = QDir(dataPath("Notes")).entryList({"*.json.corrupt-*"});
    ASSERT_EQ(keptRecords.size(), 1);
    EXPECT_EQ(readData("Notes/" + keptRecords.front()), R"({"edge": "left", "edgeOff)");

    // What the user types now is saved afresh, beside the kept copy.
    const auto reopened = waitForWindow("Desktop 1");
    ASSERT_TRUE(reopened);
    clickAt(windowGeometry(*reopened).center());
    type("Eggs");
    EXPECT_TRUE(waitFor([&] { return readData(text).contains("Eggs"); })) << "the note was not saved";
    ASSERT_TRUE(stopVorlune());
    EXPECT_EQ(readData("Notes/" + packages.front() + "/" + keptTexts.front()), junk);
}

TEST_F(NotesJourney, APlacementThatCannotBeStoredLeavesTheNoteToggledAsUsualAndEachAlertComesInTurn)
{
    const QStringList uuids = identifyDesktops(2, 0);
    ASSERT_EQ(uuids.size(), 2);
    // A pipe in place of the note's placement, and two damaged files beside it.
    const QString record = dataPath("Notes/" + QString(uuids[0]).replace("-", "%2D") + ".json");
    ASSERT_TRUE(QDir().mkpath(dataPath("Notes")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(record).constData(), 0600), 0);
    writeData("desktops.json", R"({"desktops": )");
    writeData("automations.json", "[1, 2");
    ASSERT_TRUE(startVorlune());

    QStringList told{"Your desktop names could not be read", "Your automations could not be read",
                     "Where your note sits could not be read"};
    while (!told.isEmpty()) {
        QString shown;
        ASSERT_TRUE(waitFor(
            [&] {
                const auto found = std::find_if(told.cbegin(), told.cend(), [&](const QString &heading) {
                    return showsText(heading);
                });
                shown = found == told.cend() ? QString() : *found;
                return !shown.isEmpty();
            },
            20'000))
            << "not told: " << told.join(", ").toStdString();
        EXPECT_EQ(vorluneWindows("Vorlune").size(), 1) << "alerts stand side by side";
        ASSERT_TRUE(clickItem("OK", "push button"));
        ASSERT_TRUE(waitFor([&] { return !showsText(shown); })) << "OK did not close " << shown.toStdString();
        told.removeOne(shown);
    }

    const auto nub = [&]() -> std::optional<quint32> {
        for (const quint32 window : vorluneWindows("Note")) {
            if (windowGeometry(window).size() == QSize(24, 120))
                return window;
        }
        return std::nullopt;
    };
    const auto shows = [&](bool panel, bool docked) {
        return vorluneWindows("Desktop 1").isEmpty() != panel && nub().has_value() == docked;
    };
    ASSERT_TRUE(repeatUntil([&] { key("shift+super+w"); }, [&] { return shows(false, true); }))
        << "Shift+Super+W did not dock the note";
    // Its placement could not be stored: the user hears it once.
    EXPECT_TRUE(acknowledgeAlert("A change could not be saved", ".json"));
    key("shift+super+w");
    EXPECT_TRUE(waitFor([&] { return shows(true, false); })) << "Shift+Super+W did not undock the note";
    key("shift+super+w");
    ASSERT_TRUE(waitFor([&] { return shows(false, true); })) << "Shift+Super+W did not dock the note again";
    clickAt(windowGeometry(*nub()).center());
    EXPECT_TRUE(waitFor([&] { return shows(true, false); })) << "a click on the nub did not open the note";
    ASSERT_TRUE(pickFromTrayMenu({"Note for This Desktop"}));
    EXPECT_TRUE(waitFor([&] { return shows(false, false); })) << "Note for This Desktop did not hide the note";
    ASSERT_TRUE(pickFromTrayMenu({"Note for This Desktop"}));
    EXPECT_TRUE(waitFor([&] { return shows(true, false); })) << "Note for This Desktop did not show the note";
    EXPECT_FALSE(showsText("A change could not be saved")) << "told again";

    ASSERT_TRUE(stopVorlune());
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(record).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe was replaced";
}
