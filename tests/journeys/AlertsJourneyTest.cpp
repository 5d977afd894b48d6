#include "Journey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace vorlune::test;

namespace {

const QString boardTitle = QStringLiteral("Vorlune Board");

class AlertsJourney : public Journey {
protected:
    // An alert of Vorlune's: a window of its own titled "Vorlune".
    std::optional<quint32> alert() const
    {
        const QList<quint32> board = vorluneWindows(boardTitle);
        for (const quint32 window : vorluneWindows(QStringLiteral("Vorlune"))) {
            if (!board.contains(window))
                return window;
        }
        return std::nullopt;
    }
};

} // namespace

TEST_F(AlertsJourney, AChangeMadeOnTheBoardThatCannotBeSavedIsToldAboveItAndTheBoardAnswersOnceItIsClosed)
{
    ASSERT_TRUE(startOnDesktops(2, 0));
    // A folder where the desktop names are kept: no write of them succeeds, even for root.
    QFile::remove(dataPath("desktops.json"));
    ASSERT_TRUE(QDir().mkpath(dataPath("desktops.json")));

    ASSERT_TRUE(openBoard());
    const auto board = waitForWindow(boardTitle);
    ASSERT_TRUE(board);
    // The name being edited starts as the one stored; BackSpace takes it away.
    key("ctrl+Return" + QString(" BackSpace").repeated(12));
    type("Renamed");
    key("Return");

    std::optional<quint32> shown;
    ASSERT_TRUE(waitFor([&] { return (shown = alert()).has_value(); }, 20'000)) << "the user was not told";
    EXPECT_TRUE(waitForText("A change could not be saved"));
    EXPECT_TRUE(showsText(dataPath("desktops.json"))) << "the alert does not name the file";
    ASSERT_FALSE(vorluneWindows(boardTitle).isEmpty()) << "the Board closed";
    EXPECT_TRUE(stacksAbove(*shown, *board)) << "the alert is behind the Board";
    EXPECT_TRUE(waitFor([&] { return activeWindow() == shown; })) << "the alert did not take the keyboard";

    key("Return");
    EXPECT_TRUE(waitFor([&] { return !alert(); })) << "Return did not close the alert";
    EXPECT_TRUE(waitFor([&] { return activeWindow() == board; })) << "the Board did not get the keyboard back";
    key("Escape");
    EXPECT_TRUE(waitForNoWindow(boardTitle)) << "the Board did not answer Escape";
}

TEST_F(AlertsJourney, AlertsThatWaitTheirTurnOverTheBoardEachOpenAboveIt)
{
    writeData("desktops.json", R"({"desktops": )");
    writeData("automations.json", "[1, 2");
    ASSERT_TRUE(startVorlune());
    std::optional<quint32> first;
    ASSERT_TRUE(waitFor([&] { return (first = alert()).has_value(); }, 20'000)) << "the user was not told";
    // The Board's shortcut works while an alert waits; the alert stays above the Board.
    ASSERT_TRUE(openBoard());
    const auto board = waitForWindow(boardTitle);
    ASSERT_TRUE(board);
    EXPECT_TRUE(waitFor([&] { return stacksAbove(*first, *board) && activeWindow() == first; }))
        << "the first alert is not above the Board with the keyboard";

    key("Return");
    // The next one is above the Board from the moment it is seen, and stays there.
    std::optional<quint32> second;
    ASSERT_TRUE(waitFor([&] { return (second = alert()).has_value() && second != first; }, 20'000))
        << "the second alert did not come";
    bool everBehind = false;
    waitFor([&] { return everBehind |= !stacksAbove(*second, *board); }, 1'000);
    EXPECT_FALSE(everBehind) << "the second alert opened behind the Board";
    EXPECT_TRUE(waitFor([&] { return activeWindow() == second; })) << "the second alert did not take the keyboard";

    key("Escape");
    EXPECT_TRUE(waitFor([&] { return !alert(); })) << "Escape did not close the second alert";
    EXPECT_TRUE(waitFor([&] { return activeWindow() == board; })) << "the Board did not get the keyboard back";
}

TEST_F(AlertsJourney, AnAlertRaisedAsTheNoteShowsKeepsTheKeyboardAboveTheNoteUntilItIsAnswered)
{
    const QStringList uuids = identifyDesktops(2, 0);
    ASSERT_EQ(uuids.size(), 2);
    // The note's text is damaged: it is read, and told of, as the note first shows.
    const QString text = "Notes/" + QString(uuids[0]).replace("-", "%2D") + ".rtfd/index.html";
    writeData(text, "no note at all");
    ASSERT_TRUE(startVorlune());

    ASSERT_TRUE(pickFromTrayMenu({"Note for This Desktop"}));
    const auto note = waitForWindow("Desktop 1");
    ASSERT_TRUE(note) << "the note did not open";
    std::optional<quint32> shown;
    ASSERT_TRUE(waitFor([&] { return (shown = alert()).has_value(); }, 20'000)) << "the user was not told";
    EXPECT_TRUE(waitForText("Your note could not be read"));
    EXPECT_TRUE(showsText("index.html")) << "the alert does not name the file";
    EXPECT_TRUE(waitFor([&] { return activeWindow() == shown; })) << "the alert did not take the keyboard";
    // The note asks for the keyboard once it is mapped: the alert keeps it, above the note.
    EXPECT_FALSE(waitFor([&] { return activeWindow() != shown; }, 3'000)) << "the note took the keyboard";
    EXPECT_TRUE(stacksAbove(*shown, *note)) << "the alert is behind the note";

    key("Escape");
    EXPECT_TRUE(waitFor([&] { return !alert(); })) << "Escape did not close the alert";
    ASSERT_FALSE(vorluneWindows("Desktop 1").isEmpty()) << "the note went with the alert";
    // The note takes what is typed once the user is in it.
    if (!waitFor([&] { return activeWindow() == note; }))
        clickAt(windowGeometry(*note).center());
    EXPECT_TRUE(waitFor([&] { return activeWindow() == note; }));
    type("Typed after");
    EXPECT_TRUE(waitFor([&] { return readData(text).contains("Typed after"); })) << "the typing did not reach the note";
}

// An alert put away (sent to another desktop, minimised) comes back with the keyboard
// on the next click on the tray icon or Alt+1, instead of the menu or the Board.
TEST_F(AlertsJourney, AnAlertPutAwayComesBackOnATrayClickOrAltOne)
{
    ASSERT_TRUE(setDesktops(2, 0));
    writeData("desktops.json", R"({"desktops": )");
    ASSERT_TRUE(startVorlune());
    std::optional<quint32> shown;
    ASSERT_TRUE(waitFor([&] { return (shown = alert()).has_value(); }, 20'000)) << "the user was not told";
    for (const PutAway how : {PutAway::onAnotherDesktop, PutAway::minimised}) {
        // icewm minimises no dialog: there is nothing to bring back.
        if (how == PutAway::minimised && windowManager() == "icewm")
            continue;
        for (const bool byTray : {true, false}) {
            SCOPED_TRACE(describe(how) + (byTray ? ", tray click" : ", Alt+1"));
            std::unique_ptr<TestWindow> cover;
            ASSERT_TRUE(putAway(*shown, how, cover));
            if (byTray) {
                ASSERT_TRUE(clickTrayIcon());
            } else {
                key("alt+1");
            }
            EXPECT_TRUE(isBack(*shown));
            EXPECT_TRUE(vorluneWindows(boardTitle).isEmpty()) << "the Board opened instead";
            EXPECT_TRUE(menuChoices().isEmpty()) << "the tray menu opened instead";
        }
    }
    key("Return");
    EXPECT_TRUE(waitFor([&] { return !alert(); })) << "Return did not close the alert";
}
