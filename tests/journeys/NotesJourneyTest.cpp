#include "Journey.h"

#include <QDir>
#include <QDirIterator>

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
