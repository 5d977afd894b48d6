/*
 * Runs Vorlune against a real window manager and checks that names, shortcuts and recorded time
 * stay with the right desktop while desktops come and go and the program ends. Each test first
 * takes the desktops' identities from identifyDesktops, stores names under them, and only then
 * starts Vorlune. The list of desktop names is shared with the window manager, so tests about
 * restoring it read it before the start and compare after the stop. Other processes make the
 * changes, so checks poll with waitFor instead of reading once.
 */
#include "Journey.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <X11/Xlib.h>
#include <csignal>
#include <functional>

using namespace vorlune::test;

namespace {

// Reads the names property in two ways: rawNamesOfNamedDesktops drops empty names at the end,
// while entries keeps them, so that a missing last entry and an empty one stay different.
class DesktopRecordsJourney : public Journey {
protected:
    // Names stored before Vorlune starts, by desktop identity.
    void storeNames(const QList<std::pair<QString, QString>> &namesByKey) const
    {
        // The third field of each record stays empty: these tests need only a key and a name.
        QList<std::tuple<QString, QString, QStringList>> records;
        for (const auto &[key, name] : namesByKey)
            records.append({key, name, {}});
        storeDesktopRecords(records);
    }

    // The names of the desktops there are, byte for byte, but for empty names at the
    // end, which name nothing: the window manager's default shows.
    std::optional<QByteArray> rawNamesOfNamedDesktops() const
    {
        std::optional<QByteArray> bytes = rawNamesOfDesktops();
        // Takes off one NUL at a time while two stand at the end, so the last name keeps its
        // terminator: "a\0b\0\0\0" becomes "a\0b\0". An absent property passes through as it is.
        while (bytes && bytes->endsWith(QByteArrayLiteral("\0\0")))
            bytes->chop(1);
        return bytes;
    }

    // The entries of a names property, each name as a client reads it: a list that
    // ends without a NUL (fluxbox's) reads as the same list ended by one.
    static std::optional<QStringList> entries(const std::optional<QByteArray> &bytes)
    {
        if (!bytes)
            return std::nullopt;
        QStringList names;
        // "a\0b\0" splits into a, b and an empty piece after the last NUL, which is dropped below;
        // "a\0b" splits into a and b and loses nothing. Empty bytes split into one empty piece,
        // which is dropped too and leaves an empty list.
        for (const QByteArray &name : bytes->split('\0'))
            names.append(QString::fromUtf8(name));
        if (bytes->isEmpty() || bytes->endsWith('\0'))
            names.removeLast();
        return names;
    }
    using Journey::printable;
    // Without the using-declaration above, this overload would hide the ones inherited from
    // Journey. An absent property prints as (none), an empty list as a bare pair of quotes.
    static std::string printable(const std::optional<QStringList> &names)
    {
        return names ? "\"" + names->join("\", \"").toStdString() + "\"" : std::string("(none)");
    }

    static QString shown(const QStringList &texts) { return texts.join(", "); }
};

} // namespace

// Takes out the second of four named desktops and checks identities, shown names, a window's place
// and the stored records against each other.
TEST_F(DesktopRecordsJourney, TheWindowManagerRemovingAMiddleDesktopKeepsEachNameWithItsWindows)
{
    if (windowManager() != "openbox")
        GTEST_SKIP() << "only openbox (RemoveDesktop, bound to Ctrl+Shift+F12 on the test desktop) takes out a "
                        "desktop in the middle; the others take out the last";
    const QStringList uuids = identifyDesktops(4, 0);
    ASSERT_EQ(uuids.size(), 4);
    storeNames({{uuids[0], "Alpha"}, {uuids[1], "Bravo"}, {uuids[2], "Charlie"}, {uuids[3], "Delta"}});
    // Bravo alone gets no window, so the windows that remain show which desktop went.
    const auto alpha = windowOn(0, "Alpha's window");
    const auto charlie = windowOn(2, "Charlie's window");
    const auto delta = windowOn(3, "Delta's window");
    ASSERT_TRUE(startVorlune());
    const QStringList named{"Alpha", "Bravo", "Charlie", "Delta"};
    ASSERT_TRUE(waitFor([&] { return desktopNames() == named; })) << shown(desktopNames()).toStdString();

    // Index 1 is Bravo: the desktop to be removed has to be the one on show when the shortcut is
    // pressed.
    ASSERT_TRUE(switchTo(1));
    key("ctrl+shift+F12");
    ASSERT_TRUE(waitFor([&] { return numberOfDesktops() == 3u; })) << "openbox did not remove the desktop";

    EXPECT_TRUE(waitFor([&] { return desktopUuids() == QStringList{uuids[0], uuids[2], uuids[3]}; }))
        << "identities: " << shown(desktopUuids()).toStdString();
    EXPECT_TRUE(waitFor([&] { return desktopNames() == QStringList{"Alpha", "Charlie", "Delta"}; }))
        << "names: " << shown(desktopNames()).toStdString();
    // The index comes from the window itself, not from a fixed number, so the name is checked at
    // the place where Charlie's window really is after the desktops moved up.
    const auto charlieDesktop = windowDesktop(charlie->id());
    ASSERT_TRUE(charlieDesktop);
    EXPECT_EQ(desktopNames().value(int(*charlieDesktop)), "Charlie");
    EXPECT_EQ(storedName(uuids[2]), "Charlie");
    EXPECT_EQ(storedName(uuids[1]), "Bravo") << "the removed desktop's name is kept as a name not present";
}

// Compares the names from before the start with those after the stop, with a desktop removed and
// made again in between where the window manager has defaults.
TEST_F(DesktopRecordsJourney, QuittingPutsTheWindowManagersNamesBackAsTheyWere)
{
    const QStringList uuids = identifyDesktops(4, 0);
    ASSERT_EQ(uuids.size(), 4);
    showOwnNames(4);
    // Has to be read before Vorlune starts: this is the state that quitting must bring back.
    const std::optional<QByteArray> before = rawNamesOfNamedDesktops();
    // The second and fourth are named and the first and third are not, so both overwritten and
    // untouched places are compared at the end.
    storeNames({{uuids[1], "Mail"}, {uuids[3], "Code"}});
    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(waitFor([&] { return desktopNames().value(1) == "Mail" && desktopNames().value(3) == "Code"; }))
        << shown(desktopNames()).toStdString();

    // openbox and xfwm4 give a desktop that has no name its default: a desktop taken
    // out and made again, which finds Vorlune's "Code" left there, gets that back.
    if (windowManager() == "openbox" || windowManager() == "xfwm4") {
        ASSERT_TRUE(setDesktops(3, 0));
        // The program sees the desktop go before the next one comes, as a user's would.
        ASSERT_TRUE(waitFor([&] { return desktopUuids().size() == 3; }));
        // The fourth desktop is a new one in the place of the old; Code has to return to it by
        // that place.
        ASSERT_TRUE(setDesktops(4, 0));
        ASSERT_TRUE(waitFor([&] { return desktopNames().value(3) == "Code"; }))
            << "the name did not follow its desktop back: " << shown(desktopNames()).toStdString();
    }

    // The decoded form for the fluxbox branch, where "a\0b" and "a\0b\0" have to count as equal.
    // An absent property gives an empty list.
    const QStringList namesBefore = [&] {
        QStringList names;
        for (const QByteArray &name : before.value_or(QByteArray()).split('\0'))
            names.append(QString::fromUtf8(name));
        while (!names.isEmpty() && names.last().isEmpty())
            names.removeLast();
        return names;
    }();
    ASSERT_TRUE(stopVorlune());
    if (windowManager() == "fluxbox") {
        // fluxbox leaves the last name unterminated; every client ends each name with a NUL.
        EXPECT_TRUE(waitFor([&] { return desktopNames() == namesBefore; })) << shown(desktopNames()).toStdString();
        // The comparison byte for byte below would fail on the last terminator alone.
        return;
    }
    // On openbox the fourth desktop, taken out and made again, shows the window
    // manager's own numbering for its place, as before: never Vorlune's "Code", nor
    // an empty name.
    EXPECT_TRUE(waitFor([&] { return rawNamesOfNamedDesktops() == before; }))
        << "before: " << (before ? before->toStdString() : std::string("(none)"))
        << "; after: " << (rawNamesOfNamedDesktops() ? rawNamesOfNamedDesktops()->toStdString() : std::string("(none)"));
}

// Goes through three ways for a run to end, one after the other on the same stored name, and
// expects the same list of entries after each.
TEST_F(DesktopRecordsJourney, TheNamesGoBackEntryForEntryWithADesktopTheWindowManagerDidNotNameHoweverVorluneEnds)
{
    // icewm gives a desktop made by a count request no entry in its names; openbox and
    // fluxbox write one, xfwm4 keeps no names at all.
    showOwnNames(4);
    // Comes after showOwnNames(4), so the fifth desktop is one that a count request made.
    ASSERT_TRUE(setDesktops(5, 0));
    // Kept as entries, because four names for five desktops must not compare equal to four names
    // and an empty fifth.
    const std::optional<QStringList> before = entries(rawDesktopNames());
    if (windowManager() == "icewm") {
        // Makes sure the case is really there on icewm: without the missing fifth entry the test
        // would prove nothing about it.
        ASSERT_EQ(printable(before), printable(QStringList{" 1 ", " 2 ", " 3 ", " 4 "}));
    }
    const QStringList uuids = identifyDesktops(5, 0);
    ASSERT_EQ(uuids.size(), 5);
    EXPECT_EQ(printable(entries(rawDesktopNames())), printable(before)) << "after a run that named nothing";
    storeNames({{uuids[1], "Mail"}});

    // One way to end a run: its label for the trace and the action, which reports its own failure.
    struct Ending {
        const char *how;
        std::function<::testing::AssertionResult()> end;
    };
    const Ending endings[] = {
        {"SIGTERM", [&] { return stopVorlune(); }},
        {"the tray's Quit",
         [&] { return quitFromTray(); }},
        {"SIGKILL, a start and SIGTERM",
         [&]() -> ::testing::AssertionResult {
             ::kill(pid_t(vorlune()->processId()), SIGKILL);
             // The killed process must be gone before the next start, which would otherwise meet a
             // run still going.
             if (!vorlune()->waitForFinished(10'000))
                 return ::testing::AssertionFailure() << "vorlune outlived SIGKILL";
             // Mail has to be left behind by the kill; if it were gone already, the restart would
             // have nothing to put right and the last check would pass for the wrong reason.
             if (desktopNames().value(1) != "Mail")
                 return ::testing::AssertionFailure() << "the killed run's names are gone already";
             if (auto started = startVorlune(); !started)
                 return started;
             // This second run starts with Mail already in the list, yet its stop must bring back
             // the names from before the killed run.
             return stopVorlune();
         }},
    };
    for (const Ending &ending : endings) {
        SCOPED_TRACE(ending.how);
        ASSERT_TRUE(startVorlune());
        ASSERT_TRUE(waitFor([&] { return desktopNames().value(1) == "Mail"; })) << shown(desktopNames()).toStdString();
        // A run that does not end stops the whole test, since the next round needs a fresh start;
        // wrong names below are only recorded, and the other endings still get their turn.
        ASSERT_TRUE(ending.end());
        EXPECT_TRUE(waitFor([&] { return entries(rawDesktopNames()) == before; }))
            << "after: " << printable(entries(rawDesktopNames())) << "; before: " << printable(before);
    }
}

// A desktop removed and made again has a new identity, so the name and the shortcut both have to
// move from the old key to the new one.
TEST_F(DesktopRecordsJourney, ANameReattachedByItsPlaceBringsItsShortcut)
{
    const QStringList uuids = identifyDesktops(4, 0);
    ASSERT_EQ(uuids.size(), 4);
    // Mail sits on the last desktop because lowering the count takes desktops from the end.
    storeNames({{uuids[3], "Mail"}});
    {
        // Ctrl+Alt+M for Mail, as the shortcut recorder stores it.
        QJsonObject stored = preferences();
        // Added to the preferences already there, so other settings survive the write. The keysym
        // is stored as a number, 109 for 'm', which the check after the move compares with.
        stored.insert("shortcut.desktop." + uuids[3], QJsonObject{{"keysym", 'm'}, {"modifiers", 0x40000 | 0x80000}});
        writePreferences(stored);
    }
    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(waitFor([&] { return desktopNames().value(3) == "Mail"; })) << shown(desktopNames()).toStdString();

    ASSERT_TRUE(setDesktops(3, 0));
    // The program sees the desktop go before the next one comes, as a user's would.
    ASSERT_TRUE(waitFor([&] { return desktopUuids().size() == 3; }));
    ASSERT_TRUE(setDesktops(4, 0));
    QString made;
    // value(3) is an empty string while only three desktops are known, so the wait ends only once
    // a fourth has an identity, and one other than the old. The assignment inside the condition
    // keeps it for the checks below.
    ASSERT_TRUE(waitFor([&] { return (made = desktopUuids().value(3)) != uuids[3] && !made.isEmpty(); }));
    EXPECT_TRUE(waitFor([&] { return storedName(made) == "Mail"; })) << "the name did not come back";
    // Both halves matter: the shortcut must stand under the new key and be gone from the old, or
    // two entries would claim the same keys. A missing entry reads as 0, never as 109.
    EXPECT_TRUE(waitFor([&] {
        const QJsonObject stored = preferences();
        return stored.value("shortcut.desktop." + made).toObject().value("keysym").toInt() == 'm'
               && !stored.contains("shortcut.desktop." + uuids[3]);
    })) << "the shortcut stayed with the old identity";

    // Tries the moved shortcut by use; index 3 is the fourth desktop, where Mail is again.
    key("ctrl+alt+m");
    EXPECT_TRUE(waitFor([&] { return currentDesktop() == 3u; })) << "the shortcut does not reach Mail";
}

TEST_F(DesktopRecordsJourney, TimeOnAnEmptyDesktopIsCreditedToNoApplication)
{
    const QStringList uuids = identifyDesktops(3, 0);
    ASSERT_EQ(uuids.size(), 3);
    storeNames({{uuids[2], "Empty"}});
    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(pickFromTrayMenu({"Empty", "Switch to This Desktop"}));
    ASSERT_TRUE(waitFor([&] { return currentDesktop() == 2u; })) << "Vorlune did not switch";

    // The condition is put straight after the WHERE clause, so it has to begin with " AND"; an
    // empty one counts all rows of the desktop. Vorlune writes to the database meanwhile, so
    // sqlite3 waits up to 10 seconds for a lock.
    const auto query = [&](const QString &condition) {
        return output({"sqlite3", "-cmd", ".timeout 10000", dataPath("tracking.sqlite"),
                       "SELECT COUNT(*) FROM intervals WHERE spaceKey = '" + uuids[2] + "'" + condition + ";"})
            .trimmed();
    };
    // Some time has to be recorded first, or the count of 0 below would hold for an empty table.
    // Output that is no number reads as 0 and keeps the wait going.
    ASSERT_TRUE(waitFor([&] { return query({}).toInt() > 0; }, 30'000)) << "no time was recorded on the desktop";
    // Compared as text: a query that fails and prints nothing is not "0" and does not pass.
    EXPECT_EQ(query(" AND (appName IS NOT NULL OR appBundleID IS NOT NULL)"), "0")
        << "an application was credited: "
        << output({"sqlite3", dataPath("tracking.sqlite"), "SELECT appName FROM intervals;"}).toStdString();
}

TEST_F(DesktopRecordsJourney, TimeOnADesktopIsCreditedToTheApplicationOfItsFocusedWindow)
{
    const QStringList uuids = identifyDesktops(3, 0);
    ASSERT_EQ(uuids.size(), 3);
    storeNames({{uuids[1], "Work"}});
    // Two programs' windows on Work: the one the user focused last is credited.
    QProcess sleeper;
    // Lends its process id to one window, so that window belongs to a program other than the one
    // behind the second window. It has to outlive the checks, hence 600 seconds.
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(sleeper.waitForStarted(10'000));
    TestWindow::Options focusedOptions;
    focusedOptions.pid = quint32(sleeper.processId());
    const auto focused = windowOn(1, focusedOptions);
    const auto other = windowOn(1);
    // Activating the window brings its desktop up and gives it the focus last, although the other
    // window was opened after it.
    ASSERT_EQ(run({"wmctrl", "-i", "-a", focused->hexId()}), 0);
    ASSERT_TRUE(waitFor([&] { return currentDesktop() == 1u; }));
    // Leaves Work again before Vorlune starts, so that the switch from the tray is a real one.
    ASSERT_EQ(run({"wmctrl", "-s", "0"}), 0);
    ASSERT_TRUE(waitFor([&] { return currentDesktop() == 0u; }));

    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(pickFromTrayMenu({"Work", "Switch to This Desktop"}));
    ASSERT_TRUE(waitFor([&] { return currentDesktop() == 1u; })) << "Vorlune did not switch";
    const auto credited = [&] {
        return output({"sqlite3", "-cmd", ".timeout 10000", dataPath("tracking.sqlite"),
                       "SELECT DISTINCT appName FROM intervals WHERE spaceKey = '" + uuids[1] + "';"})
            .trimmed();
    };
    // DISTINCT gives one line for each name, so a second application credited on Work would add a
    // line and break the match.
    EXPECT_TRUE(waitFor([&] { return credited() == "sleep"; }, 30'000)) << "credited: " << credited().toStdString();
    sleeper.kill();
    sleeper.waitForFinished(5'000);
}

// Adds a fifth desktop from the Board with the name left empty, then checks the exact bytes of the
// list while Vorlune runs and after it quits.
TEST_F(DesktopRecordsJourney, ADesktopAddedWithoutANameShowsTheWindowManagersNameNeverABlank)
{
    const QStringList uuids = identifyDesktops(4, 0);
    ASSERT_EQ(uuids.size(), 4);
    // Empty on a window manager that names nothing, which picks the other expectation both times
    // below.
    const QStringList before = showOwnNames(4);
    storeNames({{uuids[1], "Mail"}, {uuids[3], "Code"}});
    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(waitFor([&] { return desktopNames().value(1) == "Mail" && desktopNames().value(3) == "Code"; }))
        << shown(desktopNames()).toStdString();

    ASSERT_TRUE(openBoard());
    key("ctrl+n");
    ASSERT_TRUE(waitForText("New desktop")) << "no prompt for the new desktop";
    EXPECT_TRUE(waitForText("Vorlune gives it the name you type")) << [&] {
        QStringList items;
        for (const ScreenItem &item : screenItems())
            items.append(item.role + ": " + item.name);
        return shown(items).toStdString();
    }();
    // Return with nothing typed accepts the prompt without a name.
    key("Return");
    ASSERT_TRUE(waitFor([&] { return numberOfDesktops() == 5u; })) << "no desktop was added";

    // A window manager that names its desktops (openbox "desktop N", fluxbox
    // "Workspace N", icewm " N ") gives the new one its numbering; xfwm4 names none,
    // so the list ends where Vorlune's names end, the unnamed first and third
    // called by their labels.
    QStringList running = before.isEmpty() ? QStringList{"Desktop 1", "", "Desktop 3", ""}
                                           : numbered(before.value(0), 5);
    // Fills in the stored names. With openbox the list reads desktop 1, Mail, desktop 3, Code,
    // desktop 5; with xfwm4 it reads Desktop 1, Mail, Desktop 3, Code, and the fifth desktop has
    // no entry.
    running[1] = QStringLiteral("Mail");
    running[3] = QStringLiteral("Code");
    const std::optional<QByteArray> expected = namesBytes(running);
    EXPECT_TRUE(waitFor([&] { return rawDesktopNames() == expected; }))
        << "now: " << printable(rawDesktopNames()) << "; expected: " << printable(expected);
    // And it stays so once everything has settled.
    QThread::sleep(2);
    // The wait above ends at the first match; this second reading catches a later write that
    // changes the list again.
    EXPECT_EQ(printable(rawDesktopNames()), printable(expected));

    ASSERT_TRUE(stopVorlune());
    // With no names before, the property has to be absent, not merely empty. Otherwise the fifth
    // desktop, which was not there at the start, has its number as well.
    const std::optional<QByteArray> after =
        before.isEmpty() ? std::nullopt : std::optional(namesBytes(numbered(before.value(0), 5)));
    EXPECT_TRUE(waitFor([&] { return rawDesktopNames() == after; }))
        << "after quitting: " << printable(rawDesktopNames()) << "; expected: " << printable(after);
}

TEST_F(DesktopRecordsJourney, TheWindowManagersNumberingComesBackByPlaceWhenAMiddleDesktopGoes)
{
    if (windowManager() != "openbox")
        GTEST_SKIP() << "only openbox (RemoveDesktop, bound to Ctrl+Shift+F12 on the test desktop) takes out a "
                        "desktop in the middle; the others take out the last";
    const QStringList uuids = identifyDesktops(5, 0);
    ASSERT_EQ(uuids.size(), 5);
    showOwnNames(5);
    // Only the fourth desktop has a name, so the others show how the numbering moves.
    storeNames({{uuids[3], "Code"}});
    // Windows on every desktop but the second, which goes: the windows tell which.
    const auto first = windowOn(0, "On the first desktop");
    const auto third = windowOn(2, "On the third desktop");
    const auto code = windowOn(3, "On Code");
    const auto fifth = windowOn(4, "On the fifth desktop");
    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(waitFor([&] { return desktopNames().value(3) == "Code"; })) << shown(desktopNames()).toStdString();

    ASSERT_TRUE(switchTo(1));
    key("ctrl+shift+F12");
    ASSERT_TRUE(waitFor([&] { return numberOfDesktops() == 4u; })) << "openbox did not remove the desktop";
    // The count is 4 already, so this asks for no change; identities and names have to hold after
    // such a request too.
    ASSERT_EQ(run({"wmctrl", "-n", "4"}), 0);
    EXPECT_TRUE(waitFor([&] { return desktopUuids() == QStringList{uuids[0], uuids[2], uuids[3], uuids[4]}; }))
        << "identities: " << shown(desktopUuids()).toStdString();
    // Code moves from the fourth place to the third with its desktop, while numbers belong to
    // places: the old third desktop now shows desktop 2 and the old fifth shows desktop 4.
    const std::optional<QByteArray> running = namesBytes({"desktop 1", "desktop 2", "Code", "desktop 4"});
    EXPECT_TRUE(waitFor([&] { return rawDesktopNames() == running; }))
        << "now: " << printable(rawDesktopNames()) << "; expected: " << printable(running);

    ASSERT_TRUE(stopVorlune());
    // The place under Code gets desktop 3, the number of where it is now, not the desktop 4 it
    // covered at the start.
    const std::optional<QByteArray> after = namesBytes({"desktop 1", "desktop 2", "desktop 3", "desktop 4"});
    EXPECT_TRUE(waitFor([&] { return rawDesktopNames() == after; }))
        << "after quitting: " << printable(rawDesktopNames()) << "; expected: " << printable(after);
}

// Goes from six desktops to one while the fourth is on show, and expects the first to be the one
// that remains.
TEST_F(DesktopRecordsJourney, ACountOfOneKeepsTheFirstDesktopsIdentityAndName)
{
    const QStringList uuids = identifyDesktops(6, 0);
    ASSERT_EQ(uuids.size(), 6);
    storeNames({{uuids[0], "Mailmail"}, {uuids[3], "Busy"}});
    // Windows on several desktops, the most on the one shown: all of them land on
    // the first desktop, as the last ones' would.
    const auto first = windowOn(0, "On the first desktop");
    const auto busy = windowOn(3, "On Busy");
    const auto busier = windowOn(3, "Also on Busy");
    const auto last = windowOn(5, "On the last desktop");
    ASSERT_TRUE(startVorlune());
    // Busy is now both the desktop on show and the one with the most windows, two of the four.
    ASSERT_TRUE(switchTo(3));
    ASSERT_TRUE(waitFor([&] { return desktopNames().value(0) == "Mailmail" && desktopNames().value(3) == "Busy"; }))
        << shown(desktopNames()).toStdString();

    ASSERT_EQ(run({"wmctrl", "-n", "1"}), 0);
    ASSERT_TRUE(waitFor([&] { return numberOfDesktops() == 1u; }));
    // Neither being on show nor having more windows may decide: the identity left is that of the
    // first place.
    EXPECT_TRUE(waitFor([&] { return desktopUuids() == QStringList{uuids[0]}; }))
        << "identities: " << shown(desktopUuids()).toStdString();
    EXPECT_TRUE(waitFor([&] { return desktopNames().value(0) == "Mailmail"; })) << shown(desktopNames()).toStdString();
    EXPECT_EQ(storedName(uuids[0]), "Mailmail");
}
