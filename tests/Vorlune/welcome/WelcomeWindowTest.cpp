/*
 * Walks through the welcome window's four steps with real button clicks, key events and closing,
 * on top of a fake desktop state. The fixture supplies the board shortcut, the available
 * capabilities and a finish hook that counts its calls. Closing and finishing both mark onboarding
 * as completed, but only Done runs the hook. The last two tests change the stored shortcuts or the
 * available capabilities and refresh a step to see its new texts.
 */
#include "Vorlune/FakeAppStateTest.h"

#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/state/StoredShortcuts.h"
#include "Vorlune/welcome/CapabilitiesStep.h"
#include "Vorlune/welcome/FeaturesStep.h"
#include "Vorlune/welcome/WelcomeWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <X11/keysym.h>

namespace vorlune::app::test {
namespace {

class WelcomeWindowTest : public vorlune::test::FakeAppStateTest {
protected:
    // The order matters: the base class provides fakes and settings, the state is built from them,
    // and the window needs the state's catalog.
    void SetUp() override
    {
        FakeAppStateTest::SetUp();
        fakes.useOneDisplay(3);
        state = std::make_unique<AppState>(*settings, fakes.quietEnvironment());
        WelcomeWindow::Services services;
        services.boardShortcut = [] { return QStringLiteral("Ctrl+Alt"); };
        // Reads the set at the time of the call, so a test can change it after the window is built
        // and then refresh the step.
        services.isAvailable = [this](Capability capability) { return available.contains(capability); };
        window = std::make_unique<WelcomeWindow>(*settings, state->catalog(), std::move(services));
        window->onFinish = [this] { ++finished; };
    }

    void TearDown() override
    {
        // The window was given the state's catalog, so it is destroyed before the base class
        // cleans up.
        window.reset();
        FakeAppStateTest::TearDown();
    }

    QSet<Capability> available{Capability::tray, Capability::speechModel, Capability::microphone};
    std::unique_ptr<WelcomeWindow> window;
    int finished = 0;
};

TEST_F(WelcomeWindowTest, OpensAtTheFirstOfFourStepsWithContinueAndNoBack)
{
    window->present();
    EXPECT_EQ(window->windowTitle(), "Welcome to Vorlune");
    EXPECT_EQ(window->size(), QSize(620, 560));
    EXPECT_EQ(window->counter()->text(), "1 of 4");
    EXPECT_EQ(window->mainButton()->text(), "Continue");
    EXPECT_FALSE(window->backButton()->isVisible());
}

TEST_F(WelcomeWindowTest, ContinueAndBackMoveBetweenTheStepsAndTheLastSaysDone)
{
    window->present();
    for (int i = 0; i < 3; ++i)
        window->mainButton()->click();
    EXPECT_EQ(window->counter()->text(), "4 of 4");
    EXPECT_EQ(window->mainButton()->text(), "Done");
    EXPECT_EQ(window->subtitle()->text(), "You're set");
    // Two steps back from 4 lead to 2, and the third click below reaches the first step, where the
    // button disappears again.
    window->backButton()->click();
    window->backButton()->click();
    EXPECT_EQ(window->counter()->text(), "2 of 4");
    window->backButton()->click();
    EXPECT_FALSE(window->backButton()->isVisible());
}

TEST_F(WelcomeWindowTest, ReturnOutsideANameFieldPressesTheMainButton)
{
    window->present();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent to the window itself, so no name field gets the chance to handle the key first.
    QCoreApplication::sendEvent(window.get(), &press);
    // step() counts from zero, so 1 is the step the counter shows as "2 of 4".
    EXPECT_EQ(window->step(), 1);
}

TEST_F(WelcomeWindowTest, ClosingAtAnyStepCompletesOnboardingWithoutStartingTheTour)
{
    window->present();
    window->mainButton()->click();
    window->mainButton()->click();
    window->close();
    EXPECT_TRUE(settings->hasCompletedOnboarding());
    // The hook is reserved for Done; closing early must not trigger what follows it.
    EXPECT_EQ(finished, 0);
    window->present();
    EXPECT_EQ(window->counter()->text(), "3 of 4") << "the window comes back where it was left";
}

TEST_F(WelcomeWindowTest, DoneClosesTheWindowAndRunsTheFinishHookEachTime)
{
    window->present();
    // Three clicks move from the first step to the fourth, where the same button says Done, and
    // the fourth click finishes.
    for (int i = 0; i < 4; ++i)
        window->mainButton()->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(settings->hasCompletedOnboarding());
    EXPECT_EQ(finished, 1);
    window->present();
    // The window is still at the last step when it comes back, so a single click finishes it
    // again.
    window->mainButton()->click();
    EXPECT_EQ(finished, 2);
    window->present();
    // Closing from the last step still does not count as Done, so the number stays at 2.
    window->close();
    EXPECT_EQ(finished, 2);
}

TEST_F(WelcomeWindowTest, TheFeaturesNameTheUsersShortcuts)
{
    StoredShortcuts::store(*settings, ShortcutName::voiceListen, KeyCombination{XK_v, modifier::command});
    // A stored shortcut reaches the texts through refresh(), so each change here is followed by
    // one.
    window->features().refresh();
    const QStringList texts = window->features().texts();
    EXPECT_EQ(texts[0], "Press Super+V and say a desktop name. Recognition happens on this computer; nothing is sent "
                        "anywhere.");
    EXPECT_TRUE(texts[1].startsWith("Tap Ctrl+Alt for the Board: every desktop on one screen."));
    // Storing nullopt clears the shortcut, and the sentence falls back to wording without key
    // names.
    StoredShortcuts::store(*settings, ShortcutName::voiceListen, std::nullopt);
    window->features().refresh();
    EXPECT_TRUE(window->features().texts()[0].startsWith("Press the shortcut and say"));
}

TEST_F(WelcomeWindowTest, EachCapabilitySaysWhatToInstallOrStartWhenItIsMissing)
{
    CapabilitiesStep &step = window->capabilities();
    // The fixture's set contains each known capability, so a newly added one would fail here until
    // it is put in the set.
    for (Capability capability : allCapabilities())
        EXPECT_EQ(step.statusText(capability), "Available");
    // Only the tray is left, so the other two must switch from "Available" to their advice.
    available = {Capability::tray};
    step.refresh();
    EXPECT_EQ(step.statusText(Capability::speechModel), "Install the package pocketsphinx-en-us.");
    EXPECT_EQ(step.statusText(Capability::microphone), "Connect a microphone.");
    QStringList shown;
    // Collects the labels by their object name to check that the advice is also on screen, in the
    // order of the capabilities, and not just returned by statusText().
    for (const QLabel *label : step.findChildren<QLabel *>(QStringLiteral("status")))
        shown << label->text();
    EXPECT_EQ(shown, (QStringList{"Available", "Install the package pocketsphinx-en-us.", "Connect a microphone."}));
    EXPECT_TRUE(step.findChildren<QPushButton *>().isEmpty()) << "there are no settings to open";
}

} // namespace
} // namespace vorlune::app::test
