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
