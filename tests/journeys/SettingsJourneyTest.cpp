#include "Journey.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

using namespace vorlune::test;

namespace {

class SettingsJourney : public Journey {
protected:
    // The stored preferences, without where the settings window stands.
    QJsonObject preferencesWithoutFrame() const
    {
        QJsonObject values = preferences();
        values.remove("windowFrame.VorluneSettings2");
        return values;
    }

    // Turns the wheel over the settings window's `frame`, as a user scrolls to a row
    // far down a pane, until `find` gives an item inside it; the last item found,
    // in view or not.
    std::optional<ScreenItem> scrollUntilShown(const QRect &frame,
                                               const std::function<std::optional<ScreenItem>()> &find)
    {
        mouseMove(frame.center() + QPoint(frame.width() / 4, 0));
        std::optional<ScreenItem> item;
        for (int turn = 0; turn < 12; ++turn) {
            for (int i = 0; i < 5; ++i)
                click(5);
            item = find();
            if (item && frame.contains(item->rect.center()))
                break;
        }
        return item;
    }

    // The control on the same line as a label, to its right.
    std::optional<ScreenItem> controlBeside(const QString &label, const QString &role)
    {
        const auto text = waitForItemNamed(label);
        if (!text)
            return std::nullopt;
        return waitForItem([&](const ScreenItem &item) {
            return item.role == role && item.rect.left() > text->rect.right()
                && std::abs(item.rect.center().y() - text->rect.center().y()) < 12;
        });
    }
};

} // namespace

TEST_F(SettingsJourney, AVoiceShortcutRecordedInTheVoicePaneListens)
{
    ASSERT_TRUE(startOnDesktops(3, 0));
    ASSERT_TRUE(openSettingsPane("Voice"));
    const auto recorder = controlBeside("Listen for a desktop name", "push button");
    ASSERT_TRUE(recorder) << "no shortcut recorder beside the Listen row";
    clickAt(recorder->rect.center() + windowDrift(recorder->rect.center()));
    ASSERT_TRUE(waitForItemNamed("Type a shortcut", "push button")) << "the recorder did not start recording";
    key("ctrl+alt+v");
    ASSERT_TRUE(waitForItemNamed("Ctrl+Alt+V", "push button")) << "the recorder does not show the new shortcut";

    // The shortcut works from anywhere: the voice panel comes up.
    key("ctrl+alt+v");
    EXPECT_TRUE(waitFor([&] { return overlay(voiceTitle).has_value(); })) << "the recorded shortcut did not listen";
    key("Escape");

    // The tray menu's Listen item says the new shortcut.
    ASSERT_TRUE(openTrayMenu());
    std::optional<ScreenItem> listen;
    for (const ScreenItem &item : menuItems())
        if (item.name.trimmed().startsWith("Listen"))
            listen = item;
    key("Escape");
    ASSERT_TRUE(listen) << "the tray menu has no Listen item";
    EXPECT_EQ(listen->name.trimmed(), "Listen   Ctrl+Alt+V");
}

TEST_F(SettingsJourney, TheNameCardStaysAsLongAsTheOnScreenPaneSays)
{
    ASSERT_TRUE(startOnDesktops(3, 0));
    ASSERT_TRUE(openSettingsPane("On Screen"));
    // The row is far down the pane: scroll to it as a user does, with the wheel.
    const auto window = waitForWindow("Vorlune Settings");
    ASSERT_TRUE(window);
    const QRect frame = windowGeometry(*window);
    const auto slider = scrollUntilShown(frame, [&] { return controlBeside("Stays for", "slider"); });
    ASSERT_TRUE(slider) << "no \"Stays for\" slider";
    ASSERT_TRUE(frame.contains(slider->rect.center())) << "the slider is not in view";
    clickAt(slider->rect.center() + windowDrift(slider->rect.center()));
    key("End"); // 3.0 s
    ASSERT_TRUE(waitForItemNamed("3.0 s")) << "the slider did not reach 3.0 s";

    // Another program switches; the card shows for about three seconds, not the usual one.
    // Timed from before the switch, since the card may be seen late; a timer may fire
    // a little early.
    QElapsedTimer sinceSwitch;
    sinceSwitch.start();
    ASSERT_TRUE(switchTo(1));
    ASSERT_TRUE(waitFor([&] { return overlay(nameCardTitle).has_value(); })) << "no name card after the switch";
    ASSERT_TRUE(waitFor([&] { return !overlay(nameCardTitle).has_value(); }, 30'000));
    EXPECT_GE(sinceSwitch.elapsed(), 2'900) << "the card went " << sinceSwitch.elapsed() << " ms after the switch";
}

TEST_F(SettingsJourney, TheWindowManagerNamesSwitchPutsNamesInAndTakesThemOut)
{
    ASSERT_TRUE(setDesktops(3, 1));
    const QStringList before = desktopNames();
    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(pickFromTrayMenu({"Rename Current Desktop"}));
    ASSERT_TRUE(waitForWindow("Name Desktop 2")) << "no naming dialog";
    type("Mail");
    key("Return");
    ASSERT_TRUE(waitFor([&] { return desktopNames().value(1) == "Mail"; })) << desktopNames().join(", ").toStdString();

    ASSERT_TRUE(openSettingsPane("On Screen"));
    const auto window = waitForWindow("Vorlune Settings");
    ASSERT_TRUE(window);
    const QRect frame = windowGeometry(*window);
    const auto toggle = scrollUntilShown(frame, [&] { return waitForItemNamed("Show desktop names in the window manager"); });
    ASSERT_TRUE(toggle) << "no switch for the names in the window manager";
    ASSERT_TRUE(frame.contains(toggle->rect.center())) << "the switch is not in view";
    clickAt(toggle->rect.center() + windowDrift(toggle->rect.center()));
    EXPECT_TRUE(waitFor([&] { return desktopNames().value(1) == before.value(1); }))
        << "turning the switch off left " << desktopNames().join(", ").toStdString();
    // The rows below the switch follow it in and out, so the pane may scroll under
    // it: look for it again, as a user does.
    const auto again = waitForItemNamed("Show desktop names in the window manager");
    ASSERT_TRUE(again && frame.contains(again->rect.center())) << "the switch is not in view";
    clickAt(again->rect.center() + windowDrift(again->rect.center()));
    EXPECT_TRUE(waitFor([&] { return desktopNames().value(1) == "Mail"; }))
        << "turning the switch on left " << desktopNames().join(", ").toStdString();
}

TEST_F(SettingsJourney, ScrollingAPaneWithTheWheelChangesNoPreference)
{
    ASSERT_TRUE(startOnDesktops(3, 0));
    for (const auto &[pane, role] : {std::pair{"On Screen", "slider"}, std::pair{"Switching", "combo box"}}) {
        SCOPED_TRACE(pane);
        ASSERT_TRUE(openSettingsPane(pane));
        const auto window = waitForWindow("Vorlune Settings");
        ASSERT_TRUE(window);
        const QRect frame = windowGeometry(*window);
        const QJsonObject before = preferencesWithoutFrame();
        // The user scrolls down the pane and the wheel goes on while a control
        // passes under the pointer.
        mouseMove(frame.center() + QPoint(frame.width() / 4, 0));
        std::optional<ScreenItem> control;
        for (int turn = 0; turn < 12 && !control; ++turn) {
            // The pane is given a moment to show, then read once a notch.
            control = waitForItem([&](const ScreenItem &item) {
                return item.role == role && frame.contains(item.rect.center());
            }, turn == 0 ? 1000 : 0);
            if (!control)
                click(5);
        }
        ASSERT_TRUE(control) << "no " << role << " in view";
        mouseMove(control->rect.center() + windowDrift(control->rect.center()));
        for (int step = 0; step < 15; ++step)
            click(5);
        // Give a changed value the seconds it may take to be stored.
        waitFor([] { return false; }, 2000);
        EXPECT_EQ(preferencesWithoutFrame(), before)
            << QJsonDocument(preferencesWithoutFrame()).toJson().toStdString();
    }
}

TEST_F(SettingsJourney, SettingsOpenOnAnotherDesktopComesToTheCurrentOne)
{
    ASSERT_TRUE(startOnDesktops(3, 0));
    const auto window = openSettings();
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitFor([&] { return windowDesktop(*window) == 0u; }));

    ASSERT_TRUE(switchTo(2));
    ASSERT_TRUE(pickFromTrayMenu({"Settings"}));
    EXPECT_TRUE(waitFor([&] { return windowDesktop(*window) == 2u; }))
        << "the settings window stayed on desktop " << windowDesktop(*window).value_or(99);
    EXPECT_EQ(currentDesktop(), 2u);
    EXPECT_TRUE(waitFor([&] { return activeWindow() == window; })) << "the settings window was not raised";
}

// Whatever the window manager did with the settings window, "Settings…" brings it
// back to the user.
TEST_F(SettingsJourney, SettingsComesBackMinimisedOnAnotherDesktopOrLowered)
{
    ASSERT_TRUE(startOnDesktops(2, 0));
    const auto window = openSettings();
    ASSERT_TRUE(window);
    ASSERT_TRUE(isBack(*window));
    for (const PutAway how : {PutAway::minimised, PutAway::onAnotherDesktop, PutAway::lowered}) {
        SCOPED_TRACE(describe(how));
        std::unique_ptr<TestWindow> cover;
        ASSERT_TRUE(putAway(*window, how, cover));
        ASSERT_TRUE(pickFromTrayMenu({"Settings"}));
        EXPECT_TRUE(isBack(*window, cover.get()));
        EXPECT_EQ(vorluneWindows("Vorlune Settings"), QList<quint32>{*window});
    }
}

TEST_F(SettingsJourney, ADesktopSwitchedToWhileSettingsOpensStaysShown)
{
    ASSERT_TRUE(startOnDesktops(4, 0));
    // Vorlune is held as the window manager takes the window on, as a busy machine
    // holds it; the user switches desktops meanwhile.
    EXPECT_TRUE(switchWhileOpeningHolds({"Settings"}, "Vorlune Settings", 3));
}

TEST_F(SettingsJourney, TheAboutBlockShowsTheVersionWithItsBuildNumber)
{
    ASSERT_TRUE(startOnDesktops(2, 0));
    ASSERT_TRUE(openSettingsPane("General"));
    const auto version = waitForItemNamed("0.1.0 (");
    ASSERT_TRUE(version) << "the General pane shows no version";
    EXPECT_TRUE(version->name.trimmed().endsWith(")")) << version->name.toStdString();
    EXPECT_NE(version->name.trimmed(), "0.1.0 (?)") << "the build number is missing";
}

TEST_F(SettingsJourney, LaunchAtLoginToggledByAScreenReaderWritesAndRemovesTheAutostartEntry)
{
    const QString entry = homePath() + "/config/autostart/vorlune.desktop";
    ASSERT_TRUE(startOnDesktops(2, 0));
    ASSERT_TRUE(openSettingsPane("General"));
    ASSERT_TRUE(actOnItem("Launch Vorlune at login", "Toggle"));
    EXPECT_TRUE(waitFor([&] { return QFileInfo(entry).isFile(); })) << "no autostart entry was written";
    QFile written(entry);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(64 * 1024).contains("Exec=")) << "the entry runs nothing";
    ASSERT_TRUE(actOnItem("Launch Vorlune at login", "Toggle"));
    EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(entry); })) << "the autostart entry stayed";
}

TEST_F(SettingsJourney, LaunchAtLoginOverAPipeInPlaceOfTheAutostartEntryIsRefusedAndTold)
{
    const QString entry = homePath() + "/config/autostart/vorlune.desktop";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(entry).absolutePath()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(entry).constData(), 0600), 0);
    ASSERT_TRUE(startOnDesktops(2, 0));
    const auto settings = openSettings();
    ASSERT_TRUE(settings) << "the settings window did not open";
    ASSERT_TRUE(clickItem("General"));
    const auto toggle = waitForItem([](const ScreenItem &item) {
        return item.name == "Launch Vorlune at login" && item.role != "label";
    });
    ASSERT_TRUE(toggle) << "no switch for launch at login";

    // A screen reader's toggle is told as a click is, and opens no pipe, which would
    // hold Vorlune until something read it.
    ASSERT_TRUE(actOnItem("Launch Vorlune at login", "Toggle"));
    EXPECT_TRUE(waitForText("A change could not be saved", 20'000)) << "the user was not told";
    EXPECT_TRUE(showsText("vorlune.desktop")) << "the alert does not name the entry";
    EXPECT_TRUE(acknowledgeAlert("A change could not be saved", "not a regular file"));
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(entry).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe was replaced";
}

// A dialog that waits in a pane of the settings window (the export's file dialog, the
// automation editor's file and application pickers) stays while another pane is asked
// for, from the tray's "Icon and Colour…" or the Board's "All settings…": the dialog
// comes back instead, and once it is answered the request shows its pane.
TEST_F(SettingsJourney, ADialogWaitingInAPaneComesBackWhenAnotherPaneIsAskedFor)
{
    ASSERT_TRUE(startOnDesktops(2, 0));
    ASSERT_TRUE(nameFromTrayMenu(2, "Tools"));
    // The kind of action chosen in the editor's picker before the text field, from the first.
    const auto chooseKind = [&](const QString &keys) {
        return clickItem("What to open", "text") && (key("shift+Tab Home " + keys), true);
    };
    struct Dialog {
        const char *title;
        std::function<bool()> open;
    };
    const Dialog dialogs[] = {
        {"Export tracked time", [&] { return openSettingsPane("Time Tracking") && openExportDialog(); }},
        {"Choose a file",
         [&] { return addAutomationFor("Tools") && chooseKind("Down") && clickItem("File", "push button"); }},
        {"Choose an application", [&] { return chooseKind({}) && clickItem("Choose", "push button"); }},
    };
    struct Request {
        const char *what;
        std::function<testing::AssertionResult()> ask;
    };
    const Request requests[] = {
        {"Icon and Colour from the tray", [&] { return pickFromTrayMenu({"Desktop 1", "Icon and Colour"}); }},
        {"All settings from the Board",
         [&] {
             if (auto opened = openBoard(); !opened)
                 return opened;
             if (auto gear = clickItem("Board settings"); !gear)
                 return gear;
             const QString popover = "^Vorlune Board settings$";
             if (!waitFor([&] { return !output({"xdotool", "search", "--onlyvisible", "--name", popover}).isEmpty(); }))
                 return testing::AssertionFailure() << "the gear opened no popover";
             // The popover's last control, All settings…, is a step back from its first.
             key("shift+Tab space");
             if (!waitForNoWindow("Vorlune Board"))
                 return testing::AssertionFailure() << "All settings did not close the Board";
             return testing::AssertionSuccess();
         }},
    };
    for (const Dialog &dialog : dialogs) {
        SCOPED_TRACE(dialog.title);
        ASSERT_TRUE(dialog.open());
        const auto shown = waitForWindow(dialog.title);
        ASSERT_TRUE(shown) << "the dialog did not open";
        for (const Request &request : requests) {
            SCOPED_TRACE(request.what);
            ASSERT_TRUE(request.ask());
            EXPECT_TRUE(isBack(*shown));
            ASSERT_EQ(vorlune()->state(), QProcess::Running) << "vorlune ended";
        }
        key("Escape");
        ASSERT_TRUE(waitForNoWindow(dialog.title)) << "Escape did not close the dialog";
    }
    ASSERT_TRUE(pickFromTrayMenu({"Desktop 1", "Icon and Colour"}));
    EXPECT_TRUE(waitForItemNamed("Desktops", "label")) << "the Desktops pane did not show";
    EXPECT_EQ(vorlune()->state(), QProcess::Running) << "vorlune ended";
}
