/*
 * Runs voice commands from the trigger to the desktop switch and the panel, with scripted speech
 * in place of a microphone. A test builds the displays first, then the controller on top of that
 * state, and say() queues a transcript, triggers listening and waits for the outcome. Results are
 * read from the fake engine's landed desktops, the status in the panel's model and the panel's
 * texts. Time passes only when the manual clock is advanced, so hiding is tested without real
 * delays. Some tests use a panel controller alone, and the last one has its own fixture for a
 * window manager that lacks desktop functions.
 */
#include "Vorlune/board/BoardTestSupport.h"
#include "Vorlune/voice/VoiceController.h"
#include "Vorlune/voice/VoicePanelView.h"
#include "core/spaces/EwmhSupport.h"
#include "core/voice/DecoderPool.h"
#include "core/voice/ScriptedSpeechSession.h"
#include "tests/core/voice/VoiceTestSupport.h"

#include <QImage>
#include <QKeyEvent>

namespace vorlune::app::test {
namespace {

// The services come out of an existing AppState, so the state has to be built before the
// controller and outlast it.
VoiceController::Services servicesOf(AppSettings &settings, AppState &state, DecoderPool &decoders)
{
    return {settings, state.catalog(), state.provider(), state.ewmh(), SwitchActions::of(state), decoders};
}

using Step = ScriptedSpeechSession::Step;
using StatusKind = VoiceStatus::Kind;

class VoiceControllerTest : public BoardTest {
protected:
    // Without a problem the speech check passes and sessions can start. With one, the check
    // reports that error on each call.
    void makeController(std::optional<SpeechError> speechProblem = std::nullopt)
    {
        VoiceController::Options options;
        options.clock = clock;
        options.warmUp = false;
        // Scripts are taken when a session starts, not when the controller is made, so a test can
        // queue them later. With none queued the session gets an empty script and says nothing,
        // which leaves the controller listening.
        options.makeSession = [this]() -> std::shared_ptr<SpeechSession> {
            auto session = std::make_shared<ScriptedSpeechSession>(scripts.isEmpty() ? QList<Step>{} : scripts.takeFirst());
            // The extra shared pointer keeps a session available after the controller has let go
            // of it, for instance to ask whether it was cancelled.
            sessions.push_back(session);
            return session;
        };
        options.checkSpeech = [speechProblem] { return speechProblem; };
        voice = std::make_unique<VoiceController>(servicesOf(*settings, *state, decoders), options);
        voice->switched().fire = [this] { ++switchedByName; };
    }

    void TearDown() override
    {
        // The controller works on the fixture's state and settings, so it has to go before the
        // base class cleans up.
        voice.reset();
        BoardTest::TearDown();
    }

    // Speaks `words` as the final transcript and lets the command run to its result.
    void say(const QString &words)
    {
        // The script must be in the queue before the toggle, because the session factory takes it
        // as listening starts.
        scripts.append({Step{0, SpeechEvent::final(words)}});
        voice->toggle();
        ASSERT_FALSE(sessions.empty());
        sessions.back()->waitUntilPlayed();
        // The alreadyThere status counts as a result of its own, so the wait ends on it even while
        // the coordinator is still busy.
        ASSERT_TRUE(waitFor([this] { return !voice->coordinator().isBusy() || status().kind == StatusKind::alreadyThere; }));
    }

    // The event goes straight to the panel and is handled before the call returns, so the panel
    // needs no keyboard focus. It must have been shown once, since there is no widget before that.
    void press(int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(voice->hud().panel(), &event);
    }

    const VoiceStatus &status() { return voice->hud().model().status; }
    // Valid only after the first show: until then the controller has no panel and the pointer is
    // null.
    VoicePanelView &panel() { return *voice->hud().panel(); }

    std::shared_ptr<vorlune::fake::ManualClock> clock = std::make_shared<vorlune::fake::ManualClock>();
    QList<QList<Step>> scripts;
    std::vector<std::shared_ptr<ScriptedSpeechSession>> sessions;
    // Declared before the controller, and so destroyed after it, because the controller is given
    // this pool.
    DecoderPool decoders;
    std::unique_ptr<VoiceController> voice;
    // Counts only switches made by a spoken name; stepping with next or previous leaves it at
    // zero.
    int switchedByName = 0;
};

TEST_F(VoiceControllerTest, SpokenNameSwitchesShowsTheNameThenHides)
{
    buildTwoDisplays(3, 3);
    rename(2, QStringLiteral("Mail"));
    makeController();

    say(QStringLiteral("mail"));

    EXPECT_EQ(status(), VoiceStatus::done(QStringLiteral("Mail")));
    EXPECT_EQ(engine->landed, QList<quint64>{2});
    EXPECT_EQ(switchedByName, 1);
    ASSERT_TRUE(voice->hud().isPanelVisible());
    EXPECT_EQ(panel().title(), QStringLiteral("Mail"));
    EXPECT_EQ(panel().line(), QStringLiteral("\u201Cmail\u201D"));

    panel().grab().save(QStringLiteral("/tmp/voice-panel.png"));

    // Moves past the time the result stays on screen. Hiding must also remove the key monitor, or
    // keys would still be caught for an invisible panel.
    clock->advance(5);
    EXPECT_FALSE(voice->hud().isPanelVisible());
    EXPECT_FALSE(voice->hud().isKeyMonitorInstalled());
}

TEST_F(VoiceControllerTest, DesktopAwayFromThePointerIsNamedWithItsScreen)
{
    buildTwoDisplays(3, 3);
    rename(102, QStringLiteral("Music"));
    makeController();

    say(QStringLiteral("music"));

    EXPECT_EQ(engine->landed, QList<quint64>{102});
    EXPECT_EQ(status().kind, StatusKind::done);
    // Desktop 102 is on the second display, away from the pointer, so the name alone would not
    // tell where it is. Only the start is compared, as the rest depends on the screen's name.
    EXPECT_TRUE(status().text.startsWith(QStringLiteral("Music on "))) << status().text.toStdString();
}

TEST_F(VoiceControllerTest, UnknownWordsAndSpeechProblemsShowTheirTexts)
{
    buildTwoDisplays(3, 3);
    makeController();
    say(QStringLiteral("banana pancake"));
    EXPECT_EQ(status().kind, StatusKind::noMatch);
    EXPECT_EQ(panel().title(), QStringLiteral("Didn't catch that"));
    EXPECT_TRUE(engine->landed.isEmpty());

    voice.reset();
    // Emptied so that the last check proves the second controller started no session at all.
    sessions.clear();
    const SpeechError problem = SpeechError::onDeviceUnavailable(QStringLiteral("English"));
    makeController(problem);
    voice->toggle();
    ASSERT_TRUE(waitFor([this] { return status().kind == StatusKind::failed; }));
    // The first sentence heads the panel, the advice goes under it.
    const QString shown = panel().line().isEmpty() ? panel().title() : panel().title() + QLatin1Char(' ') + panel().line();
    EXPECT_EQ(shown, problem.description());
    EXPECT_TRUE(sessions.empty());
}

TEST_F(VoiceControllerTest, NextAndPreviousStopAtTheEndsOfTheDisplay)
{
    struct Row {
        const char *words;
        QList<quint64> landed;
        bool fails;
    };
    // The pointer is on display A, showing its first desktop.
    for (const Row &row : {Row{"previous", {}, true}, Row{"next", {2}, false}}) {
        // Each row gets new displays and a new controller, because a successful step would change
        // the starting desktop of the next one. From desktop 1, previous has nowhere to go and
        // next lands on 2.
        SCOPED_TRACE(row.words);
        buildTwoDisplays(3, 3);
        makeController();
        say(QString::fromLatin1(row.words));
        EXPECT_EQ(engine->landed, row.landed);
        if (row.fails) {
            EXPECT_EQ(status(), VoiceStatus::failed(QStringLiteral("That desktop no longer exists.")));
        }
        EXPECT_EQ(switchedByName, 0);
        // The controller goes first, as it uses parts of the state released on the next line.
        voice.reset();
        state.reset();
        sessions.clear();
    }
}

TEST_F(VoiceControllerTest, SecondTriggerCancelsAndEscapeCancelsFromThePanel)
{
    buildTwoDisplays(3, 3);
    makeController();
    // No script is queued, so no transcript arrives and the controller stays in listening until
    // something cancels it.
    voice->toggle();
    ASSERT_EQ(status().kind, StatusKind::listening);
    EXPECT_TRUE(voice->hud().isPanelVisible());
    EXPECT_EQ(panel().line(), QStringLiteral(
        "Say a desktop name, or \u201Cback\u201D, \u201Cnext\u201D, \u201Cprevious\u201D. Esc to cancel."));

    voice->toggle();
    EXPECT_EQ(status().kind, StatusKind::cancelled);
    EXPECT_TRUE(sessions.back()->cancelCalled());
    EXPECT_EQ(panel().title(), QStringLiteral("Cancelled"));

    voice->toggle();
    ASSERT_EQ(status().kind, StatusKind::listening);
    // The panel never takes the keyboard from the window the user works in.
    EXPECT_TRUE(panel().windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(panel().testAttribute(Qt::WA_ShowWithoutActivating));
    press(Qt::Key_Escape);
    EXPECT_EQ(status().kind, StatusKind::cancelled);
}

TEST_F(VoiceControllerTest, DigitsPickOnlyWhileDesktopsAreOffered)
{
    // A panel controller without the voice logic behind it, so picks can be observed directly.
    VoicePanelController hud(clock);
    QList<int> picked;
    hud.onPick = [&picked](int number) { picked << number; };
    hud.update(VoiceStatus::listening(), {}, 0);
    hud.show();
    const auto type = [&hud](const QString &digit) {
        // Qt's digit key codes are consecutive, so Key_0 + 2 is Key_2. The event carries the digit
        // as text too, as a real key press would.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + digit.toInt(), Qt::NoModifier, digit);
        QCoreApplication::sendEvent(hud.panel(), &key);
    };
    type(QStringLiteral("2"));
    EXPECT_TRUE(picked.isEmpty());

    hud.update(VoiceStatus::ambiguous({QStringLiteral("Mail"), QStringLiteral("Music")}), QStringLiteral("m"), 0);
    type(QStringLiteral("2"));
    // Two names are on offer, so 2 is accepted and 4 is out of range. The list of picks must still
    // hold the single 2.
    type(QStringLiteral("4"));
    EXPECT_EQ(picked, QList<int>{2});
    hud.panel()->grab().save(QStringLiteral("/tmp/voice-panel-ambiguous.png"));

    hud.hide(3.0);
    // Reaching the hide time exactly is enough. The 1 typed afterwards would be a valid choice,
    // but the panel no longer offers anything.
    clock->advance(3);
    type(QStringLiteral("1"));
    EXPECT_EQ(picked, QList<int>{2});
}

TEST_F(VoiceControllerTest, WithoutACompositorThePanelIsCutToItsRoundedOutline)
{
    int asked = 0;
    VoicePanelController hud(clock, CompositorCheck([&] {
                                 ++asked;
                                 return false;
                             }));
    hud.show();
    EXPECT_GT(asked, 0);
    const QRegion mask = hud.panel()->mask();
    // A widget without a mask returns an empty region, which contains no point. Finding the centre
    // inside therefore shows that a mask was set, and the missing corner shows that it is rounded.
    EXPECT_TRUE(mask.contains(hud.panel()->rect().center()));
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
}

TEST_F(VoiceControllerTest, PanelKeepsTwentyFourLevelsAndDrawsAStubForQuietOnes)
{
    VoicePanelController hud(clock);
    for (int i = 1; i <= 30; ++i)
        hud.update(VoiceStatus::listening(), {}, static_cast<float>(i) / 100);
    // Thirty levels from 0.01 to 0.30 go in and the oldest six drop out, which leaves 0.07 to
    // 0.30.
    EXPECT_EQ(hud.model().levels.size(), 24);
    EXPECT_FLOAT_EQ(hud.model().levels.last(), 0.30F);
    // Updates fill the model only; the widget is created by show().
    EXPECT_EQ(hud.panel(), nullptr);
    EXPECT_DOUBLE_EQ(VoicePanelView::barHeight(0.5F), 14.0);
    // In proportion to the line above, 0.05 would give a bar of 1.4, so 3 is a least height that
    // keeps quiet bars visible.
    EXPECT_DOUBLE_EQ(VoicePanelView::barHeight(0.05F), 3.0);

    hud.show();
    hud.hide(0.8);
    // The later call replaces the earlier hide time. After 1 the panel is still there although 0.8
    // has passed, and after 3 in total the 2.5 are over.
    hud.hide(2.5);
    clock->advance(1);
    EXPECT_TRUE(hud.isPanelVisible());
    clock->advance(2);
    EXPECT_FALSE(hud.isPanelVisible());
}

} // namespace
} // namespace vorlune::app::test

namespace vorlune::app::test {
namespace {

// Leaves out the board fixture because the fake server has to be changed before the AppState is
// created.
class VoiceControllerWindowManagerTest : public vorlune::test::FakeAppStateTest {};

TEST_F(VoiceControllerWindowManagerTest, AWindowManagerWithoutTheDesktopFunctionsRefusesToListen)
{
    fakes.server->missing.insert(WindowServerCall::connectionId);
    state = std::make_unique<AppState>(*settings, fakes.quietEnvironment());
    // Confirms the setup: if desktops were published after all, the refusal below would prove
    // nothing.
    ASSERT_FALSE(state->ewmh().publishesDesktops());
    VoiceController::Options options;
    options.warmUp = false;
    int sessions = 0;
    options.makeSession = [&sessions]() -> std::shared_ptr<SpeechSession> {
        ++sessions;
        return std::make_shared<ScriptedSpeechSession>(QList<ScriptedSpeechSession::Step>{});
    };
    // Uses the real check in place of the fixed answer from the other fixture, since its decision
    // is what is tested here.
    options.checkSpeech = VoiceController::liveSpeechCheck(*settings, state->ewmh());
    DecoderPool decoders;
    VoiceController voice(servicesOf(*settings, *state, decoders), options);
    voice.toggle();
    // Read without waiting, so the refusal has to be in place when toggle() returns.
    EXPECT_EQ(voice.coordinator().status(),
              VoiceStatus::failed(SpeechError(SpeechError::Kind::unsupportedOS).description()));
    EXPECT_EQ(sessions, 0);
}

} // namespace
} // namespace vorlune::app::test
