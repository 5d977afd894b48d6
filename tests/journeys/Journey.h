#pragma once

#include "support/LiveDesktop.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

namespace vorlune::test {

// The titles of Vorlune's windows that more than one journey looks for.
inline const QString nameCardTitle = QStringLiteral("Vorlune name card");
inline const QString voiceTitle = QStringLiteral("Vorlune voice");
inline const QString welcomeTitle = QStringLiteral("Welcome to Vorlune");
// What a screen reader says a Board's tile is: an item of the list of desktops.
inline const QString tileRole = QStringLiteral("list item");

// As long as the program may take to end: a sanitizer build waits for its threads
// and looks for leaks on the way out.
inline constexpr int endingMs = 30'000;

// One thing on screen that Vorlune shows, as the accessibility bus tells it to a
// screen reader: a menu item, a button, a label, a text field.
struct ScreenItem {
    QString role;
    QString name;
    QRect rect;
    // For a choice (a check box, a radio button): whether it is checked.
    std::optional<bool> checked;
};

// A text field Vorlune shows, as a screen reader reads it: where it is, whether the
// user may type in it, how many characters it holds, its first and last ones (up to
// 200 each, a line break read as a space), and what it says of itself beyond its name.
struct ShownText {
    QRect rect;
    bool editable = false;
    qsizetype length = 0;
    QString beginning;
    QString end;
    QString description;
};

// How a user puts a window out of the way through the window manager.
enum class PutAway {
    minimised,        // its minimise button (WM_CHANGE_STATE)
    onAnotherDesktop, // its "send to desktop" (_NET_WM_DESKTOP)
    lowered,          // another program's window brought over it with the keyboard
};
std::string describe(PutAway how);

// Where each text put into one of Vorlune's text fields ends, as a screen reader hears
// it while Vorlune puts it in: of a note typed into at its end, how far it has taken
// the keys.
class InsertionsHeard {
public:
    // Listens from the moment it returns.
    InsertionsHeard();
    bool isListening() const { return m_listening; }
    // The farthest end heard so far.
    qsizetype farthest();

private:
    QProcess m_reader;
    bool m_listening = false;
    qsizetype m_farthest = 0;
};

// A user journey: the real `vorlune` binary on the test desktop, with a home and
// data folder of its own, driven only as a user drives it (keys, clicks, the tray
// menu, files a user edits) and checked only where a user or another program sees
// the outcome (the window manager's properties, windows, files, notifications).
//
// Each journey sets up its own desktops; the fixture puts the desktop count,
// names and current desktop back as it found them.
class Journey : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // --- The program -------------------------------------------------------
    // Starts `vorlune` and waits until its tray icon is embedded in the panel and,
    // every desktop having its identity, shows the current desktop.
    testing::AssertionResult startVorlune();
    // Gives the window manager `count` desktops, shows the one at `current` and
    // starts `vorlune` over them.
    testing::AssertionResult startOnDesktops(int count, int current = 0);
    // Starts `vorlune` over these preferences, as a returning user's unless they
    // say otherwise.
    testing::AssertionResult startWithPreferences(const QByteArray &preferences);
    // Starts `vorlune` with the name card shown its longest, three seconds, for a
    // journey that reads the card off the screen: a busy machine's slow readings
    // still find it there.
    testing::AssertionResult startWithTheLongestNameCard();
    // Starts `vorlune` over three desktops with nothing kept from an earlier start
    // (onboarding has not been done), and waits for the welcome window to offer Continue.
    testing::AssertionResult startFirstTime();
    // Starts `vorlune` without waiting (a second launch, a launch that shows an alert).
    QProcess *launchVorlune(const QStringList &arguments = {});
    // Ends the running program as the session does (SIGTERM) and waits for it.
    testing::AssertionResult stopVorlune();
    // Ends the running program by the tray menu's Quit, and waits for it.
    testing::AssertionResult quitFromTray();
    // Sends the running program `signal` (SIGTERM from the session, SIGINT from Ctrl+C,
    // SIGHUP from its terminal closing) and waits, up to `withinMs`, until it has ended
    // as that signal ends a program (a shell reads 128 + the signal) and its tray icon is gone.
    testing::AssertionResult endVorlune(int signal, int withinMs = endingMs);
    QProcess *vorlune() const { return m_vorlune; }
    // Gives the window manager `count` desktops, starts `vorlune` over them and
    // returns the identities it gave them; empty when any step fails.
    QStringList startWithDesktops(int count, int current = 0);
    // The same, then stops it: a test writes the data that names the desktops.
    QStringList identifyDesktops(int count, int current = 0);
    bool trayIconEmbedded() const;

    // --- What a user does ----------------------------------------------------
    // xdotool key names, one press each, split by spaces: "ctrl+Return", "Right Right".
    void key(const QString &keys);
    void type(const QString &text);
    void mouseMove(QPoint point);
    void click(int button = 1);
    void clickAt(QPoint point, int button = 1);
    // Presses and drags with the first button, in steps, from one point to another.
    void drag(QPoint from, QPoint to);
    // Moves the pointer as a mouse does (xdotool's "mousemove_relative"), which the
    // overlays see; "mousemove" warps it, which XInput2 does not report as movement.
    static void moveBy(int dx, int dy);
    // With Alt held, presses on the window's title bar and drags straight down until
    // `offered` holds (Vorlune shows what it offers for the dragged window). The
    // pointer watch may still be starting, or the window manager may not follow at
    // once on a busy machine: lets go and tries again from where the window is. The
    // button and Alt stay down once offered.
    bool dragTitleBarWithAltUntil(quint32 window, const std::function<bool()> &offered);
    // Does `act` until `answered` holds, as a user tries again when the program does
    // not answer: it may still be taking its shortcuts or starting its pointer watch.
    // Each try is given long to be answered, since trying again would take away a
    // slow answer (a shortcut that toggles, a pointer that leaves).
    static bool repeatUntil(const std::function<void()> &act, const std::function<bool()> &answered);

    // Opens the Board with its shortcut, `keys`, and waits until the screen reader reads it.
    testing::AssertionResult openBoard(const QString &keys = QStringLiteral("alt+1"));
    // Clicks the tray icon embedded in the panel with `button` (1 left, 3 right).
    testing::AssertionResult clickTrayIcon(int button = 1);
    // Opens the tray icon's menu with a click on the embedded icon.
    testing::AssertionResult openTrayMenu();
    // Closes the open menu with Escape and waits until its window is gone: read from
    // the X server, since a reader asking a closed menu for its items waits seconds
    // for an answer that never comes.
    testing::AssertionResult closeMenu();
    // Clicks the item of the open menu whose text starts with `name` and waits until
    // the menu's window is gone: the program has taken the click.
    testing::AssertionResult chooseFromMenu(const QString &name);
    // Picks a menu item whose text starts with each step in turn ("Desktop 3",
    // "Switch to This Desktop"), opening the tray menu first. Leading spaces and
    // the shortcut after the text do not count.
    testing::AssertionResult pickFromTrayMenu(const QStringList &path);
    // Picks `path` from the tray menu, then holds Vorlune, as a busy machine holds it,
    // from the moment the window manager takes its window titled `title` into a frame
    // until the user has switched to desktop `index`; succeeds when that desktop stays
    // shown for 2 s after Vorlune has handled all it was sent while held. A window that
    // `waitsForAnswer` (a question) comes to that desktop on a click on the tray icon.
    testing::AssertionResult switchWhileOpeningHolds(const QStringList &path, const QString &title, int index,
                                                     bool waitsForAnswer = false);
    // Opens the settings window from the tray menu; its window, once it shows.
    std::optional<quint32> openSettings();
    // Opens the settings window from the tray menu on one of its panes.
    testing::AssertionResult openSettingsPane(const QString &pane);
    // Names desktop `number` (counted from 1) through its tray menu's naming dialog.
    testing::AssertionResult nameFromTrayMenu(int number, const QString &name);
    // Opens the automation editor on a new automation of the desktop named `name`,
    // from the settings window's Automations pane.
    testing::AssertionResult addAutomationFor(const QString &name);
    // Opens the export's file dialog from the Time Tracking pane shown, and gives its window.
    std::optional<quint32> openExportDialog();
    // Clicks the item Vorlune shows whose text starts with `name`, waiting for it.
    testing::AssertionResult clickItem(const QString &name, const QString &role = {});
    // Does a screen reader's `action` ("Toggle", "Press") on the control Vorlune shows
    // named `name`, waiting for it, as a user of a screen reader does; without one, the
    // control's default action (its first), which a reader does when the user
    // activates it.
    testing::AssertionResult actOnItem(const QString &name, const QString &action = {});
    // Puts the caret of the text field that has the keyboard at the character `offset`
    // (a line's end counting as one), as a screen reader's user does.
    testing::AssertionResult putCaretAt(int offset);
    // How far the window holding `point` (as the program places it) stands from
    // where the program believes it is.
    QPoint windowDrift(QPoint point) const;

    // --- What a user sees ------------------------------------------------------
    // What Vorlune's windows show.
    QList<ScreenItem> screenItems() const;
    // The items of the open menu (the innermost); reading them moves the menu's
    // highlight down by one, as a user's Down key does.
    QList<ScreenItem> menuItems() const;
    // The same, less the row that may head the tray menu with the current desktop's
    // name: it is read, never chosen, and an item below carries the same name.
    QList<ScreenItem> menuChoices() const;
    std::optional<ScreenItem> waitForItem(const std::function<bool(const ScreenItem &)> &matches,
                                          int timeoutMs = 10'000) const;
    std::optional<ScreenItem> waitForItemNamed(const QString &prefix, const QString &role = {},
                                               int timeoutMs = 10'000) const;
    // The smallest of Vorlune's windows that holds `item`, once one does. The item is
    // read afresh meanwhile: in a window just shown it is read where the program asked
    // for the window until the window manager has framed it, which moves it by the frame.
    std::optional<quint32> windowHolding(const ScreenItem &item, int timeoutMs = 10'000) const;
    // The text fields Vorlune shows, with what they hold.
    QList<ShownText> shownTexts() const;
    // The screen at `area`, as the X server has it.
    QImage screenPicture(const QRect &area) const;
    // True when some text Vorlune shows contains `text`.
    bool showsText(const QString &text) const;
    bool waitForText(const QString &text, int timeoutMs = 10'000) const;
    // Waits for the alert a launch shows with `heading`, checks it says `detail`
    // and closes it with OK.
    testing::AssertionResult acknowledgeAlert(const QString &heading, const QString &detail);

    // A window titled `title` drawn over everything, outside the window manager (the
    // name card, the voice panel, the strips), while it is shown.
    std::optional<quint32> overlay(const QString &title) const;
    // Top-level windows of Vorlune whose title contains `title` (any, when empty).
    QList<quint32> vorluneWindows(const QString &title = {}) const;
    std::optional<quint32> waitForWindow(const QString &title, int timeoutMs = 10'000) const;
    bool waitForNoWindow(const QString &title, int timeoutMs = 10'000) const;
    QRect windowGeometry(quint32 window) const;
    // Whether the window manager stacks `window` (its frame) above `other`.
    bool stacksAbove(quint32 window, quint32 other) const;
    std::optional<quint32> activeWindow() const;
    std::optional<quint32> windowDesktop(quint32 window) const;

    std::optional<quint32> currentDesktop() const;
    std::optional<quint32> numberOfDesktops() const;
    QStringList desktopNames() const;
    QStringList desktopUuids() const;
    // Whether the desktops read the names they had `before` Vorlune ran, none of
    // `ours` left: a desktop that had no name shows none or the window manager's
    // default, which it fills in where a written list ends before that desktop.
    testing::AssertionResult namesPutBack(const QStringList &before, const QStringList &ours) const;
    // The names property exactly as the root window holds it; absent when there is none.
    std::optional<QByteArray> rawDesktopNames() const;
    // The same up to the end of the last desktop's entry: the names of the desktops
    // there are, byte for byte (openbox keeps names past the count, of no desktop).
    std::optional<QByteArray> rawNamesOfDesktops() const;
    // The names property as a client writes it: each name ended by a NUL.
    static QByteArray namesBytes(const QStringList &names);
    static std::string printable(const std::optional<QByteArray> &bytes);
    // The window manager the journeys run on ("openbox" unless told).
    static QString windowManager();
    // The window manager's own names of `count` desktops, numbered by place as its
    // first desktop's name `first` is ("desktop 1", "Workspace 1", " 1 ").
    static QStringList numbered(const QString &first, int count);
    // The window manager's own name of its first desktop, numbered as it numbers the
    // others; none for xfwm4, which names no desktop until a client does.
    static std::optional<QString> firstOwnName();
    // The names property the window manager's own names of `count` desktops make;
    // absent for xfwm4.
    static std::optional<QByteArray> ownNamesBytes(int count);
    // Gives `count` desktops the names the window manager has for them when it
    // starts, whatever an earlier test on this desktop left; they are the names
    // before Vorlune.
    QStringList showOwnNames(int count);

    // Puts Vorlune's `window` out of the way as a user does and waits until the window
    // manager has done it; a window brought over it stays in `cover`.
    testing::AssertionResult putAway(quint32 window, PutAway how, std::unique_ptr<TestWindow> &cover);
    // Whether `window` comes back to the user: shown (not minimised) on the desktop in
    // view, above `cover` if there is one, and with the keyboard.
    testing::AssertionResult isBack(quint32 window, const TestWindow *cover = nullptr) const;
    // Checks that `question`, a dialog Vorlune waits on, in sight, leaves the tray's menu
    // to a click; that, put away in each way the window manager lets a user put a dialog
    // away (sent to another desktop, minimised), it comes back on a click on the tray icon,
    // after which the menu opens; and that it has the keyboard once the menu has closed
    // (clicked on, where the window manager leaves the keyboard elsewhere).
    testing::AssertionResult comesBackOnATrayClickBeforeTheMenu(quint32 question);
    // Opens the Board over `question`, a question Vorlune waits on, and closes it with
    // Escape, then again after typing `typed` (which names no desktop) and Return: the
    // Board takes every key, and the question, unanswered, gets the keyboard back.
    testing::AssertionResult boardTakesTheKeysOver(quint32 question, const QString &typed);
    // The window Vorlune shows over `window` as its transient, a question a dialog asks in
    // turn (whether to replace a file, a file not found), once it shows.
    std::optional<quint32> waitForQuestionOver(quint32 window, int timeoutMs = 10'000) const;

    // A window made on the current desktop, then sent to desktop `index`, as a user does.
    std::unique_ptr<TestWindow> windowOn(quint32 index, const QByteArray &title = "Test window");
    std::unique_ptr<TestWindow> windowOn(quint32 index, const TestWindow::Options &options);

    // Gives the window manager `count` desktops and shows the one at `current`.
    testing::AssertionResult setDesktops(int count, int current = 0);
    testing::AssertionResult switchTo(int index);

    // Waits until the clipboard (or, `primary`, the selection a middle click pastes)
    // has an owner, or with `owned` false none.
    bool waitForClipboardOwner(bool owned, bool primary = false) const;

    // --- Files and notifications ----------------------------------------------
    QString dataPath(const QString &relative = {}) const;
    QString configPath(const QString &relative = {}) const;
    QString homePath() const { return m_home.path(); }
    QByteArray readData(const QString &relative) const;
    // What the sqlite3 shell answers `sql` on the tracking database, trimmed; it waits
    // up to ten seconds for the running program's lock.
    QString queryTracking(const QString &sql) const;
    // The preferences Vorlune keeps; empty when there are none to read.
    QJsonObject preferences() const;
    // Writes the preferences file over what was there, as a user edits it.
    void writePreferences(const QJsonObject &values) const;
    // Writes desktops.json over what was there: a name and its aliases by desktop identity.
    void storeDesktopRecords(const QList<std::tuple<QString, QString, QStringList>> &records) const;
    // The record desktops.json keeps for the desktop with this identity, and its name.
    QJsonObject storedRecord(const QString &uuid) const;
    QString storedName(const QString &uuid) const;
    void writeData(const QString &relative, const QByteArray &bytes) const;
    // Summaries and bodies of the notifications sent on the session bus since the
    // journey began.
    QStringList notifications() const;
    bool waitForNotification(const QString &text, int timeoutMs = 10'000) const;

    // Polls `condition` until it holds or `timeoutMs` passes, at first every 20 ms, then
    // less often, up to every `longestPollMs`; never a margin below seconds.
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10'000, int longestPollMs = 250);

    LiveDesktop desktop;
    QProcessEnvironment environment;
    // What starts `vorlune`, given its path and arguments after its own: a launcher
    // of the session's (empty: the journey starts it itself).
    QStringList launcher;

    // The window of Vorlune's tray icon inside the tray host, once embedded.
    std::optional<quint32> trayIconWindow() const;
    // What the tray icon shows, pixel by pixel; empty without one.
    QByteArray trayIconPixels() const;

private:
    // The window of the open menu whose `items` are read.
    std::optional<quint32> openMenuWindow(const QList<ScreenItem> &items) const;

    QTemporaryDir m_home;
    QProcess *m_vorlune = nullptr;
    QList<QProcess *> m_processes;
    std::unique_ptr<QProcess> m_monitor;
    mutable QByteArray m_monitorOutput;
    // screen-items.py --serve, started at the first reading of the screen.
    mutable std::unique_ptr<QProcess> m_screenReader;
    quint32 m_startCount = 0;
    quint32 m_startCurrent = 0;
    QStringList m_keptProperties; // base64 of each kept root property, empty when absent
};

// Runs a program to its end (at most `timeoutMs`) and gives its standard output.
QByteArray output(const QStringList &command, int timeoutMs = 10'000);

} // namespace vorlune::test
