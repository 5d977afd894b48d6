#include "Journey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace vorlune::test;

namespace {

const QString cardTitle = QStringLiteral("Vorlune tour");

class TourJourney : public Journey {
protected:
    bool waitForPreference(const char *key, const QJsonValue &value) const
    {
        return waitFor([&] { return preferences().value(QString::fromLatin1(key)) == value; });
    }

    // Starts over three desktops with the tour at `step` (1 to 6), where a returning
    // user left it, and waits for its card; `more` holds other preferences the user set.
    testing::AssertionResult startAtTourStep(int step, const QJsonObject &more = {})
    {
        if (auto desktops = setDesktops(3, 0); !desktops)
            return desktops;
        QJsonObject values = more;
        values.insert("onboarding.completed", true);
        values.insert("tour.completed", false);
        values.insert("tour.step", step);
        writePreferences(values);
        if (auto started = startVorlune(); !started)
            return started;
        if (!waitForWindow(cardTitle))
            return testing::AssertionFailure() << "no tour card at step " << step;
        return testing::AssertionSuccess();
    }

    // Whether the tour card's window holds all it draws: the program sees its window
    // as large as the window manager made it, and its last item (the item of `role`
    // named `last`) inside. Tells what it found when not.
    testing::AssertionResult cardIsWhole(quint32 card, const QString &last, const QString &role) const
    {
        QString found;
        const bool whole = waitFor([&] {
            // Each window's items follow the line of the window, as the program places it.
            QRect current;
            std::optional<QRect> believed;
            std::optional<QRect> lastItem;
            for (const ScreenItem &item : screenItems()) {
                if (item.role == "toplevel") {
                    current = item.rect;
                } else if (item.name == last && item.role == role) {
                    believed = current;
                    lastItem = item.rect;
                }
            }
            const QRect frame = windowGeometry(card);
            found = QStringLiteral("the window is %1x%2").arg(frame.width()).arg(frame.height());
            if (believed && lastItem)
                found += QStringLiteral(", the program draws %1x%2 with %3 %4 px from its top")
                             .arg(believed->width())
                             .arg(believed->height())
                             .arg(last)
                             .arg(lastItem->bottom() - believed->top());
            return believed && believed->size() == frame.size() && believed->contains(*lastItem);
        });
        if (!whole)
            return testing::AssertionFailure() << found.toStdString();
        return testing::AssertionSuccess();
    }

    // The frame the window manager drew around `window` (its title bar included), or
    // the window itself where it has none.
    QRect frameOf(quint32 window) const
    {
        Display *display = desktop.display();
        Window inner = window;
        for (;;) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display, inner, &root, &parent, &children, &count))
                return {};
            if (children)
                XFree(children);
            if (parent == root || parent == 0)
                return rootFrame(display, inner);
            inner = parent;
        }
    }

    // Starts at step 5 with an xmessage window to carry; 0 when it did not come.
    quint32 showXmessage(QProcess &xmessage)
    {
        xmessage.start(QStringLiteral("xmessage"), {"-geometry", "300x100+300+400", "carry me"});
        if (!xmessage.waitForStarted(5000))
            return 0;
        quint32 window = 0;
        waitFor([&] {
            window = output({"xdotool", "search", "--class", "xmessage"}).split('\n').first().toUInt();
            return window != 0 && windowGeometry(window).top() > 400; // framed: under its title bar
        });
        return window != 0 && windowGeometry(window).top() > 400 ? window : 0;
    }

    // Whether the screen shows the card drawn down to its bottom edge: a row of the
    // window all black, corners aside, is one the program left undrawn.
    bool drawnToItsBottom(quint32 card) const
    {
        constexpr int band = 32, corner = 16;
        const QRect frame = windowGeometry(card);
        const QImage shown = screenPicture(frame.adjusted(corner, std::max(0, frame.height() - band), -corner, 0));
        for (int y = 0; y < shown.height(); ++y) {
            bool black = true;
            for (int x = 0; x < shown.width() && black; ++x)
                black = (shown.pixel(x, y) & 0xFFFFFFu) == 0;
            if (black)
                return false;
        }
        return !shown.isNull();
    }

    // Whether the window manager keeps `window` above the others.
    bool keptAbove(quint32 window) const
    {
        return output({"xprop", "-id", QString::number(window), "_NET_WM_STATE"}).contains("_NET_WM_STATE_ABOVE");
    }

    // The words Vorlune shows, in the order its windows hold them, one space apart.
    QString shownWords() const
    {
        QStringList words;
        for (const ScreenItem &item : screenItems())
            words.append(item.name);
        return words.join(u' ');
    }
};

} // namespace

TEST_F(TourJourney, TheFirstStartWelcomesTheUserAndTheNextStartDoesNot)
{
    ASSERT_TRUE(startFirstTime());

    // Closed without Done: onboarding is over, and no tour starts.
    key("Escape");
    ASSERT_TRUE(waitForNoWindow(welcomeTitle));
    EXPECT_TRUE(waitForPreference("onboarding.completed", true));
    EXPECT_EQ(preferences().value("tour.step").toInt(), 0);
    EXPECT_TRUE(vorluneWindows(cardTitle).isEmpty());

    ASSERT_TRUE(stopVorlune());
    ASSERT_TRUE(startVorlune());
    // The welcome window would be asked for before the tray icon; give it seconds all the same.
    QThread::sleep(2);
    EXPECT_TRUE(vorluneWindows(welcomeTitle).isEmpty()) << "the welcome window came back at the second start";
}

TEST_F(TourJourney, QuittingWhileTheWelcomeWindowIsOpenBringsItBackAtTheNextStart)
{
    ASSERT_TRUE(startFirstTime());

    // The session ends the program (SIGTERM) while the guide is still open.
    ASSERT_TRUE(stopVorlune());
    EXPECT_NE(preferences().value("onboarding.completed"), true);

    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(waitForWindow(welcomeTitle)) << "the welcome window did not come back after SIGTERM";

    // Quit from the tray menu: the same.
    ASSERT_TRUE(pickFromTrayMenu({"Quit Vorlune"}));
    ASSERT_TRUE(vorlune()->waitForFinished(endingMs));
    EXPECT_NE(preferences().value("onboarding.completed"), true);
    ASSERT_TRUE(startVorlune());
    EXPECT_TRUE(waitForWindow(welcomeTitle)) << "the welcome window did not come back after Quit";
}

TEST_F(TourJourney, DoneStartsTheTourAndOpeningTheBoardCompletesItsFirstStep)
{
    ASSERT_TRUE(startFirstTime());
    // Return is the main button (Continue) while no name field has the keyboard.
    key("Return Return Return");
    ASSERT_TRUE(clickItem("Done", "push button"));

    const auto card = waitForWindow(cardTitle);
    ASSERT_TRUE(card) << "Done started no tour";
    EXPECT_TRUE(waitForPreference("tour.step", 1));
    EXPECT_EQ(preferences().value("onboarding.completed"), true);
    EXPECT_TRUE(waitForText("Open the Board"));
    EXPECT_EQ(windowDesktop(*card), 0xFFFFFFFFu) << "the card is not on every desktop";
    EXPECT_NE(activeWindow(), card) << "the card took the keyboard";

    key("alt+1");
    EXPECT_TRUE(waitForPreference("tour.step", 2)) << "opening the Board did not complete the first step";
    // The Board may not hold the keyboard yet on a busy machine: Escape until it goes.
    ASSERT_TRUE(waitForWindow(QStringLiteral("Vorlune Board")));
    // Over the Board the card is one line, drawn whole to its last word.
    EXPECT_TRUE(cardIsWhole(*card, QStringLiteral("or click."), QStringLiteral("label")));
    for (int attempt = 0; attempt < 3 && !vorluneWindows(QStringLiteral("Vorlune Board")).isEmpty(); ++attempt) {
        key("Escape");
        waitForNoWindow(QStringLiteral("Vorlune Board"), 4000);
    }
    EXPECT_TRUE(waitForText("Switch from the Board"));
    // Grown back from one line over the Board, the card holds its dots and Skip, drawn
    // whole, and the window manager still keeps it above the other windows.
    EXPECT_TRUE(cardIsWhole(*card, QStringLiteral("Skip"), QStringLiteral("push button")));
    EXPECT_TRUE(waitFor([&] { return drawnToItsBottom(*card); })) << "the card's bottom is left undrawn";
    EXPECT_TRUE(waitFor([&] { return keptAbove(*card); })) << "the card is no longer kept above";
    EXPECT_EQ(windowDesktop(*card), 0xFFFFFFFFu) << "the card left the other desktops after the Board";
    // However its texts made it grow or shrink, the card stays centred on the screen.
    const int middle = DisplayWidth(desktop.display(), DefaultScreen(desktop.display())) / 2;
    EXPECT_TRUE(waitFor([&] { return std::abs(windowGeometry(*card).center().x() - middle) <= 2; }))
        << "the card's centre is at " << windowGeometry(*card).center().x();
}

// The card stands above the Board, the one opened with its shortcut and the one a
// carried window opens, in its one line above the Board's search.
TEST_F(TourJourney, TheCardStaysAboveTheBoardAndTheBoardACarriedWindowOpens)
{
    ASSERT_TRUE(startAtTourStep(5));
    const auto card = waitForWindow(cardTitle);
    ASSERT_TRUE(card);
    const QString boardTitle = QStringLiteral("Vorlune Board");

    ASSERT_TRUE(openBoard());
    const auto board = waitForWindow(boardTitle);
    ASSERT_TRUE(board);
    EXPECT_TRUE(waitFor([&] { return stacksAbove(*card, *board); })) << "the card is under the Board";
    const auto search = waitForItemNamed(QStringLiteral("Type a desktop name"), QStringLiteral("label"));
    ASSERT_TRUE(search) << "the Board shows no search field";
    EXPECT_TRUE(waitFor([&] { return !frameOf(*card).intersects(search->rect.adjusted(0, -8, 0, 8)); }))
        << "the card covers the Board's search field";
    key("Escape");
    ASSERT_TRUE(waitForNoWindow(boardTitle));

    QProcess xmessage;
    const quint32 window = showXmessage(xmessage);
    ASSERT_NE(window, 0u);
    const bool offered = dragTitleBarWithAltUntil(window, [&] { return !vorluneWindows(boardTitle).isEmpty(); });
    const auto dropBoard = offered ? waitForWindow(boardTitle) : std::nullopt;
    EXPECT_TRUE(dropBoard) << "carrying the window opened no Board";
    if (dropBoard) {
        EXPECT_TRUE(waitFor([&] { return stacksAbove(*card, *dropBoard); }))
            << "the card is under the Board the carried window opened";
    }
    output({"xdotool", "mouseup", "1", "keyup", "alt"});
    xmessage.kill();
    xmessage.waitForFinished(5000);
}

// The card keeps clear of the settings window, title bar and all, in its one line
// where the whole card finds no room beside it.
TEST_F(TourJourney, TheCardCoversNoPartOfTheSettingsWindow)
{
    ASSERT_TRUE(startAtTourStep(3));
    const auto card = waitForWindow(cardTitle);
    ASSERT_TRUE(card);
    const auto settings = openSettings();
    ASSERT_TRUE(settings) << "the settings window did not open";
    EXPECT_TRUE(waitFor([&] { return !frameOf(*card).intersects(frameOf(*settings)); }))
        << "the card at " << frameOf(*card).x() << "," << frameOf(*card).y() << " "
        << frameOf(*card).width() << "x" << frameOf(*card).height() << " covers the settings window at "
        << frameOf(*settings).x() << "," << frameOf(*settings).y() << " " << frameOf(*settings).width() << "x"
        << frameOf(*settings).height();
    EXPECT_TRUE(stacksAbove(*card, *settings)) << "the card went under the settings window";
    EXPECT_TRUE(showsText("Name a desktop") || showsText("pencil")) << "the card no longer says its step";
}

TEST_F(TourJourney, TheTourGoesOnAfterARestartAtTheStepItReached)
{
    ASSERT_TRUE(startOnDesktops(3, 0));
    ASSERT_TRUE(pickFromTrayMenu({"Show the Tour"}));
    ASSERT_TRUE(waitForWindow(cardTitle));
    key("alt+1");
    ASSERT_TRUE(waitForPreference("tour.step", 2));
    key("Escape");

    ASSERT_TRUE(stopVorlune());
    ASSERT_TRUE(waitForNoWindow(cardTitle));
    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(waitForWindow(cardTitle)) << "the tour did not come back";
    EXPECT_TRUE(waitForText("Switch from the Board"));
    EXPECT_EQ(preferences().value("tour.step").toInt(), 2);
}

TEST_F(TourJourney, ShowTheTourInTheTrayMenuStartsItAgainFromTheFirstStep)
{
    ASSERT_TRUE(startAtTourStep(3));
    ASSERT_TRUE(waitForText("Name a desktop"));

    ASSERT_TRUE(pickFromTrayMenu({"Show the Tour"}));
    EXPECT_TRUE(waitForPreference("tour.step", 1));
    EXPECT_TRUE(waitForText("Open the Board"));
    EXPECT_EQ(preferences().value("tour.completed"), false);

    // The close mark ends the tour for good: the next start does not bring it back.
    ASSERT_TRUE(clickItem("Close the tour"));
    EXPECT_TRUE(waitForNoWindow(cardTitle));
    EXPECT_TRUE(waitForPreference("tour.completed", true));
    EXPECT_EQ(preferences().value("tour.step").toInt(), 0);
}

TEST_F(TourJourney, TheVoiceStepSaysToHoldTheListeningKeys)
{
    ASSERT_TRUE(startAtTourStep(4));
    ASSERT_TRUE(waitForText("Say it"));
    // The card sets its words one by one, the keys as key caps.
    EXPECT_TRUE(waitForText("Hold"));
    EXPECT_TRUE(waitForText("Space"));
    EXPECT_TRUE(waitForText("gave."));
    EXPECT_FALSE(showsText("Press")) << "the voice step says Press";
}

TEST_F(TourJourney, WithoutAUsableListeningShortcutTheVoiceStepSendsTheUserToTheVoicePane)
{
    const QString advice = QStringLiteral(
        "Set a shortcut for listening in Settings, Voice, then hold it and say the name you just gave.");
    struct Case {
        const char *what;
        bool cleared; // else another program holds Ctrl+Alt+Space, the default
    };
    for (const Case &situation : {Case{"cleared", true}, Case{"held by another program", false}}) {
        SCOPED_TRACE(situation.what);
        Display *display = desktop.display();
        const int space = XKeysymToKeycode(display, XK_space);
        if (!situation.cleared) {
            XGrabKey(display, space, ControlMask | Mod1Mask, DefaultRootWindow(display), False, GrabModeAsync,
                     GrabModeAsync);
            XSync(display, False);
        }
        const QJsonObject more = situation.cleared ? QJsonObject{{"shortcut.voiceListen", ""}} : QJsonObject{};
        const testing::AssertionResult started = startAtTourStep(4, more);
        EXPECT_TRUE(started);
        if (started) {
            // The card sets its words one by one; read in order, they make the whole advice.
            EXPECT_TRUE(waitFor([&] { return shownWords().contains(advice); }))
                << "the card reads: " << shownWords().toStdString();
            EXPECT_FALSE(shownWords().contains("Switching"));
            EXPECT_TRUE(stopVorlune());
        }
        if (!situation.cleared) {
            XUngrabKey(display, space, ControlMask | Mod1Mask, DefaultRootWindow(display));
            XSync(display, False);
        }
    }
}

// The guide is the one that ships with Vorlune: from its build tree, the source
// tree's README, handed to the desktop's opener as a local file.
TEST_F(TourJourney, TheLastStepOpensTheGuideThatShipsWithVorlune)
{
    // The journey's own opener of addresses: it writes down what it was given.
    const QString bin = homePath() + "/bin";
    ASSERT_TRUE(QDir().mkpath(bin));
    QFile opener(bin + "/xdg-open");
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\necho \"$@\" >> \"$HOME/opened\"\n");
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert("PATH", bin + ":" + environment.value("PATH"));

    ASSERT_TRUE(startAtTourStep(6));
    ASSERT_TRUE(clickItem("Open the guide", "push button"));
    const auto opened = [&] {
        QFile file(homePath() + "/opened");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    };
    ASSERT_TRUE(waitFor([&] { return !opened().isEmpty(); })) << "the guide was not opened";
    const QUrl guide(opened());
    EXPECT_TRUE(guide.isLocalFile()) << "not a local file: " << opened().toStdString();
    EXPECT_EQ(QFileInfo(guide.toLocalFile()).canonicalFilePath(),
              QFileInfo(QStringLiteral(VORLUNE_JOURNEYS_DIR "/../../README.md")).canonicalFilePath())
        << "opened " << opened().toStdString();
}

// The guide stays until it is closed: the window manager offers to move and close it,
// never to minimise or maximise it, at the first start and when Settings shows it again.
TEST_F(TourJourney, TheWelcomeWindowCanBeMovedAndClosedButNeitherMinimisedNorMaximised)
{
    ASSERT_TRUE(startFirstTime());
    const auto property = [](quint32 window, const char *name) {
        return QString::fromUtf8(output({"xprop", "-id", QString::number(window), QString::fromLatin1(name)}));
    };
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE("showing " + std::to_string(showing));
        const auto window = waitForWindow(welcomeTitle);
        ASSERT_TRUE(window) << "no welcome window";
        // Flags, functions (minimise 0x08, maximise 0x10, all but those listed 0x01),
        // decorations (minimise 0x20, maximise 0x40, all but those listed 0x01).
        const QStringList motif = property(*window, "_MOTIF_WM_HINTS").section(u'=', 1).split(u',');
        ASSERT_EQ(motif.size(), 5) << property(*window, "_MOTIF_WM_HINTS").toStdString();
        EXPECT_EQ(motif[1].trimmed().toUInt(nullptr, 16) & 0x19u, 0u) << motif.join(u',').toStdString();
        EXPECT_EQ(motif[2].trimmed().toUInt(nullptr, 16) & 0x61u, 0u) << motif.join(u',').toStdString();
        QString actions;
        ASSERT_TRUE(waitFor([&] { return (actions = property(*window, "_NET_WM_ALLOWED_ACTIONS")).contains("_CLOSE"); }))
            << actions.toStdString();
        EXPECT_TRUE(actions.contains("_NET_WM_ACTION_MOVE")) << actions.toStdString();
        EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MINIMIZE")) << actions.toStdString();
        EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MAXIMIZE")) << actions.toStdString();

        key("Escape");
        ASSERT_TRUE(waitForNoWindow(welcomeTitle));
        if (showing == 1) {
            ASSERT_TRUE(openSettingsPane("General"));
            ASSERT_TRUE(clickItem("Show the welcome guide again", "push button"));
        }
    }
}
