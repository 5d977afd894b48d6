/*
 * Drives a voice coordinator through whole interactions, with a manual clock for its timers, a
 * recording panel and sessions that play a script. The fixture's seams read and write its own
 * fields: a start leaves a permission check to answer, the answer makes a session, and the
 * session's events are handled when posted calls are delivered. A switch or command is only
 * recorded, and its completion waits in a field until the test calls it with an outcome. The last
 * test stands apart and checks how long the panel stays up for a failure.
 */
#include "core/voice/VoiceCoordinator.h"

#include "VoiceTestSupport.h"
#include "core/voice/ScriptedSpeechSession.h"
#include "support/Cases.h"

#include <gtest/gtest.h>

namespace vorlune {
namespace {

using fake::ManualClock;
using test::RecordingHud;
using Step = ScriptedSpeechSession::Step;

// The index counts from 0 and the number a speaker would say is one more, so index 22 is desktop
// 23.
Candidate candidate(const char *key, int index, QStringList phrases)
{
    return Candidate{QString::fromLatin1(key), DisplayId::main(), index, index + 1, std::move(phrases)};
}

Step now(SpeechEvent event)
{
    return Step{0, std::move(event)};
}

// A session whose recogniser is still getting ready when it starts, as on a busy
// machine: it keeps the audio and says it listens only once it hears.
class SessionThatHearsLater final : public SpeechSession {
public:
    std::shared_ptr<SpeechEventStream> events() const override { return m_events; }
    std::expected<void, SpeechError> start(const QStringList &) override { return {}; }
    // Only notes the call and sends no final, so the test sees just the moment at which the
    // coordinator stops the audio.
    void stop() override { stopped = true; }
    void cancel() override { m_events->finish(); }

    bool stopped = false;

private:
    std::shared_ptr<SpeechEventStream> m_events = SpeechEventStream::make();
};

class VoiceCoordinatorTest : public testing::Test {
protected:
    // Builds a new coordinator over the fixture's fields. Tests with several cases call it again
    // in their loop; that replaces the coordinator but leaves the clock, the panel, the candidates
    // and the recorded switches and commands as they were, so those tests clear or replace what
    // they compare.
    void SetUp() override
    {
        VoiceCoordinator::Seams seams;
        seams.makeSession = [this]() -> std::shared_ptr<SpeechSession> {
            // Handed out once: the exchange leaves null behind, so the next interaction gets a
            // scripted session again. This session is not added to the sessions list, so play()
            // can't be used with it.
            if (laterSession)
                return std::exchange(laterSession, nullptr);
            auto session
                = std::make_shared<ScriptedSpeechSession>(scripts.isEmpty() ? QList<Step>{} : scripts.takeFirst());
            sessions.push_back(session);
            return session;
        };
        // Reads the field when called, so a test may change the candidates after SetUp as long as
        // it does so before it starts listening.
        seams.candidates = [this] { return candidates; };
        seams.context = [](bool isPartial) {
            return MatchContext{std::nullopt, std::nullopt, isPartial, MatchContext::Mode::voice};
        };
        seams.nameOf = [](const QString &key) { return QStringLiteral("Name of ") + key; };
        // Nothing is switched here. The coordinator stays in its switching status until the test
        // calls the kept completion, and a later switch or command overwrites that completion.
        seams.performSwitch = [this](const QString &key, VoiceCoordinator::Completion done) {
            switched.append(key);
            pending = std::move(done);
        };
        seams.performCommand = [this](VoiceCommand command, VoiceCoordinator::Completion done) {
            commands.append(command);
            pending = std::move(done);
        };
        // Checks are kept in a list because a cancelled interaction can leave one unanswered while
        // the next asks again; the test chooses which to answer, and when.
        seams.checkPermissions = [this](std::function<void(std::optional<SpeechError>)> done) {
            permissionChecks.append(std::move(done));
        };
        // The clock is shared with the fixture, so advancing it in a test runs the coordinator's
        // timers.
        coordinator = std::make_unique<VoiceCoordinator>(std::move(seams), clock);
        coordinator->setHud(hud);
    }

    // Starts an interaction whose permission check says yes at once.
    void startListening(QList<Step> script)
    {
        // The script has to be queued before the check is answered, because the answer is what
        // makes the session that takes it.
        scripts.append(std::move(script));
        coordinator->start();
        ASSERT_FALSE(permissionChecks.isEmpty());
        // Answers the newest check, the one this start has just asked for; older ones stay
        // unanswered in the list.
        permissionChecks.takeLast()(std::nullopt);
    }

    // Lets the current session play its script to the end and hands every event to the coordinator.
    void play()
    {
        // The order matters: the script must have put all its events out before the posted calls
        // are run, or the checks that follow could see an interaction half handled.
        sessions.back()->waitUntilPlayed();
        test::deliverPosted();
    }

    std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>();
    std::shared_ptr<RecordingHud> hud = std::make_shared<RecordingHud>();
    QList<QList<Step>> scripts;
    std::shared_ptr<SessionThatHearsLater> laterSession;
    std::vector<std::shared_ptr<ScriptedSpeechSession>> sessions;
    QList<Candidate> candidates{
        candidate("work", 0, {"Work"}), candidate("mail", 1, {"Mail"}), candidate("music", 2, {"Music"})};
    QStringList switched;
    QList<VoiceCommand> commands;
    VoiceCoordinator::Completion pending;
    QList<std::function<void(std::optional<SpeechError>)>> permissionChecks;
    // Declared last and so destroyed first, while the fields its seams reach through the fixture
    // still exist.
    std::unique_ptr<VoiceCoordinator> coordinator;
};

TEST_F(VoiceCoordinatorTest, StartShowsThePanelAndListensWithTheVocabulary)
{
    startListening({});
    EXPECT_EQ(coordinator->status(), VoiceStatus::listening());
    EXPECT_EQ(coordinator->sessionId(), 1);
    // The panel gets its content before it is shown, so it never appears with nothing set.
    EXPECT_EQ(hud->calls.mid(0, 2), (QStringList{"update", "show"}));
    EXPECT_EQ(hud->updates.first().status, VoiceStatus::requestingPermissions());
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0]->startedWithContext(), VoiceCoordinator::contextualStrings(candidates));
    EXPECT_TRUE(coordinator->isBusy());

    // A start while the session listens is ignored: the id stays 1 and no second session is made.
    coordinator->start();
    EXPECT_EQ(coordinator->sessionId(), 1);
    EXPECT_EQ(sessions.size(), 1u);
}

TEST_F(VoiceCoordinatorTest, ContextualStringsKeepTheFirstOfEachExactText)
{
    // The list is 6 fixed phrases, 3 distinct candidate phrases and 20 number words, 29 in all.
    // Only exactly equal texts count as the same, so "Mail" and "mail" both stay and the second
    // "Work" is dropped.
    const QStringList strings = VoiceCoordinator::contextualStrings(
        {candidate("a", 0, {"Work", "Mail"}), candidate("b", 1, {"mail", "Work"})});
    ASSERT_EQ(strings.size(), 29);
    EXPECT_EQ(strings.mid(0, 6), (QStringList{"next", "previous", "back", "desktop", "go to", "switch to"}));
    EXPECT_EQ(strings.mid(6, 3), (QStringList{"Work", "Mail", "mail"}));
    EXPECT_EQ(strings[9], "one");
    EXPECT_EQ(strings[28], "twenty");
    // A desktop numbered past twenty is heard by its number too.
    EXPECT_EQ(VoiceCoordinator::contextualStrings({candidate("c", 22, {"Chat"})}).last(), "23");
}

TEST_F(VoiceCoordinatorTest, SecondAcceptedInterimTranscriptSwitchesEarly)
{
    // One accepted partial only opens the hold, with a count of 1. A second, different text that
    // names the same desktop is needed before the switch.
    startListening({now(SpeechEvent::partial("music"))});
    play();
    EXPECT_TRUE(switched.isEmpty());
    ASSERT_TRUE(coordinator->pendingEarly());
    EXPECT_EQ(coordinator->pendingEarly()->key, "music");
    EXPECT_EQ(coordinator->pendingEarly()->partials, 1);
    EXPECT_EQ(coordinator->status(), VoiceStatus::listening());

    clock->advance(0.05);
    // The script is already over, so the event goes straight into the stream and only the posted
    // calls have to be delivered.
    sessions.back()->events()->yield(SpeechEvent::partial("music desktop"));
    test::deliverPosted();
    EXPECT_EQ(switched, QStringList{"music"});
    EXPECT_TRUE(sessions.back()->cancelCalled());
    const auto statuses = hud->statuses();
    ASSERT_GE(statuses.size(), 2);
    // The panel is told of the match before it is told of the switch, although both come from the
    // same event.
    EXPECT_EQ(statuses.mid(statuses.size() - 2),
        (QList<VoiceStatus>{VoiceStatus::matched("Name of music"), VoiceStatus::switching("Name of music")}));

    pending(VoiceCoordinator::SwitchOutcome{});
    EXPECT_EQ(coordinator->status(), VoiceStatus::done("Name of music"));
    EXPECT_EQ(hud->hides, QList<double>{0.8});
    EXPECT_FALSE(coordinator->isBusy());
}

TEST_F(VoiceCoordinatorTest, AnotherDesktopInAnInterimTranscriptRestartsTheHold)
{
    // "music" opens a hold with a count of 1, "mail" replaces it with a new hold at 1, and "mail
    // desktop" brings that to 2. Had the count carried over, "mail" alone would have switched.
    startListening({now(SpeechEvent::partial("music")), now(SpeechEvent::partial("mail")),
        now(SpeechEvent::partial("mail desktop"))});
    play();
    EXPECT_EQ(switched, QStringList{"mail"});
}

TEST_F(VoiceCoordinatorTest, KeepListeningBetweenTwoAcceptancesLeavesTheHold)
{
    // "m" begins both Mail and Music, so it settles on neither. It doesn't count towards the hold
    // and doesn't clear it either, which makes "music desk" the second acceptance of Music.
    startListening(
        {now(SpeechEvent::partial("music")), now(SpeechEvent::partial("m")), now(SpeechEvent::partial("music desk"))});
    play();
    EXPECT_EQ(switched, QStringList{"music"});
}

TEST_F(VoiceCoordinatorTest, RepeatedInterimTranscriptIsIgnoredAndSilenceStopsTheSession)
{
    startListening(
        {now(SpeechEvent::partial("desk")), now(SpeechEvent::partial("desk")), now(SpeechEvent::partial("desk two"))});
    const int before = clock->scheduledCount(); // the permission wait; the cap begins as the session listens
    play();
    // Only the two distinct texts reach the panel and restart the silence timer.
    int transcriptUpdates = 0;
    for (const auto &update : hud->updates)
        transcriptUpdates += update.status == VoiceStatus::listening() && !update.transcript.isEmpty() ? 1 : 0;
    EXPECT_EQ(transcriptUpdates, 2);
    EXPECT_EQ(clock->scheduledCount() - before, 1 + 2);

    // The two steps bracket the silence limit: 1.19 after the last new text the session still
    // runs, and at 1.21 it has been stopped.
    clock->advance(1.19);
    EXPECT_FALSE(sessions.back()->stopCalled());
    clock->advance(0.02);
    EXPECT_TRUE(sessions.back()->stopCalled());
    test::deliverPosted();
    // The final that the stop produced is decided.
    EXPECT_EQ(coordinator->transcript(), "desk two");
    EXPECT_NE(coordinator->status(), VoiceStatus::listening());
}

TEST_F(VoiceCoordinatorTest, EmptyInterimTranscriptUpdatesWithoutRestartingSilence)
{
    // Only "x" starts a silence timer. The empty texts still reach the coordinator and the panel,
    // and the last one replaces "x" in both.
    startListening({now(SpeechEvent::partial("")), now(SpeechEvent::partial("x")), now(SpeechEvent::partial(""))});
    const int before = clock->scheduledCount();
    play();
    EXPECT_EQ(clock->scheduledCount() - before, 1 + 1); // the cap and one silence timer
    EXPECT_EQ(coordinator->transcript(), "");
    EXPECT_EQ(hud->updates.last().transcript, "");
}

TEST_F(VoiceCoordinatorTest, CapStopsASessionThatKeepsHearingNewWords)
{
    startListening({});
    auto session = sessions.back();
    for (int i = 0; i < 6; ++i) {
        // Each round adds one more "a", so the text is new every time and restarts the silence
        // timer. The 0.9 between rounds is shorter than the silence limit, so only the cap can
        // stop the session: it still runs at 4.5 and is stopped by 5.4.
        session->events()->yield(SpeechEvent::partial(QStringLiteral("words ") + QString(i + 1, QLatin1Char('a'))));
        test::deliverPosted();
        clock->advance(0.9);
        EXPECT_EQ(session->stopCalled(), i >= 5) << i;
    }
}

TEST_F(VoiceCoordinatorTest, CapCountsFromTheMomentTheSessionHears)
{
    auto session = std::make_shared<SessionThatHearsLater>();
    laterSession = session;
    startListening({});
    EXPECT_EQ(coordinator->status(), VoiceStatus::listening());
    // Six seconds of loading the recogniser stop nothing: what was said meanwhile is kept.
    clock->advance(6);
    EXPECT_FALSE(session->stopped);

    // The status said listening before this event, but the cap starts only here. The session still
    // runs 4.9 later and is stopped by 5.1, whatever time went by before.
    session->events()->yield(SpeechEvent::listening());
    test::deliverPosted();
    clock->advance(4.9);
    EXPECT_FALSE(session->stopped);
    clock->advance(0.2);
    EXPECT_TRUE(session->stopped);
}

TEST_F(VoiceCoordinatorTest, FinalTranscriptThatMatchesNothingEndsWithNoMatch)
{
    startListening({now(SpeechEvent::final("banana pancake"))});
    play();
    EXPECT_EQ(coordinator->status(), VoiceStatus::noMatch());
    EXPECT_EQ(hud->hides, QList<double>{1.5});
    EXPECT_FALSE(coordinator->isBusy());
    // The session is cancelled even though it has already given its final, so an interaction that
    // ends without a match doesn't keep it.
    EXPECT_TRUE(sessions.back()->cancelCalled());

    coordinator->start();
    EXPECT_EQ(coordinator->sessionId(), 2);
}

TEST_F(VoiceCoordinatorTest, AmbiguousFinalOffersNamesAndPicksByNumber)
{
    // "wor" fits all four names, but only the first three are offered.
    candidates = {candidate("work", 0, {"Work"}), candidate("word", 1, {"Word"}), candidate("worn", 2, {"Worn"}),
        candidate("wort", 3, {"Wort"})};
    startListening({now(SpeechEvent::final("wor"))});
    play();
    EXPECT_EQ(coordinator->status(), VoiceStatus::ambiguous({"Name of work", "Name of word", "Name of worn"}));
    EXPECT_EQ(hud->hides, QList<double>{3.0});
    // The interaction is still open while it waits for a pick.
    EXPECT_TRUE(coordinator->isBusy());

    // Picks count from 1. With three names on offer, 0 and 4 lie outside the range and are
    // ignored, and the offer stays open, so 2 then takes "word".
    coordinator->pick(0);
    coordinator->pick(4);
    EXPECT_TRUE(switched.isEmpty());
    coordinator->pick(2);
    EXPECT_EQ(switched, QStringList{"word"});
    EXPECT_EQ(coordinator->status(), VoiceStatus::switching("Name of word"));
}

TEST_F(VoiceCoordinatorTest, PickAfterCancelDoesNothing)
{
    candidates = {candidate("work", 0, {"Work"}), candidate("word", 1, {"Word"})};
    startListening({now(SpeechEvent::final("wor"))});
    play();
    ASSERT_EQ(coordinator->status().kind, VoiceStatus::Kind::ambiguous);
    // A toggle while names are offered cancels the interaction and takes the offer away, so the
    // pick that follows has nothing to choose from.
    coordinator->toggle();
    EXPECT_EQ(coordinator->status(), VoiceStatus::cancelled());
    coordinator->pick(1);
    EXPECT_TRUE(switched.isEmpty());
}

TEST_F(VoiceCoordinatorTest, CommandHeardBeforeTheSpeechEndsRunsNothing)
{
    // "back" is heard early in "project twelve", then the speaker goes on.
    candidates = {candidate("p12", 0, {"Project twelve"}), candidate("p2", 1, {"Project two"})};
    // The plain "back" runs no command and the single plain "project two" only opens a hold. The
    // last text carries the end of speech, so it is acted on at once and goes to Project twelve.
    startListening({now(SpeechEvent::partial("back")), now(SpeechEvent::partial("project two")),
        now(SpeechEvent::partial("project twelve", true))});
    play();
    EXPECT_TRUE(commands.isEmpty());
    EXPECT_EQ(switched, QStringList{"p12"});
}

TEST_F(VoiceCoordinatorTest, NumberHeardBeforeTheSpeechEndsSwitchesNowhereYet)
{
    // "desktop four" and "desktop fourth" are heard on the way to "desktop fourteen".
    candidates.clear();
    for (int n = 1; n <= 14; ++n)
        candidates.append(candidate(qPrintable(QString::number(n)), n - 1, {QStringLiteral("Project %1").arg(n)}));
    // Two plain partials in a row point at the fourth desktop, which would be enough for a name. A
    // number may still grow, so they switch nowhere, and only the text at the end of speech
    // decides.
    startListening({now(SpeechEvent::partial("desktop four")), now(SpeechEvent::partial("desktop fourth")),
        now(SpeechEvent::partial("desktop fourteen", true))});
    play();
    EXPECT_EQ(switched, QStringList{"14"});
}

TEST_F(VoiceCoordinatorTest, CommandRunsAtTheEndOfSpeechOrFromTheFinal)
{
    // Both ways of ending are tried after the same plain partial. The list of commands must hold
    // exactly one entry, which also shows that the plain partial ran nothing.
    for (const SpeechEvent &event : {SpeechEvent::partial("next desktop", true), SpeechEvent::final("next desktop")}) {
        SCOPED_TRACE(event.kind == SpeechEvent::Kind::final ? "final" : "end of speech");
        SetUp();
        commands.clear();
        startListening({now(SpeechEvent::partial("next desktop")), now(event)});
        play();
        EXPECT_EQ(commands, QList<VoiceCommand>{VoiceCommand::next});
        EXPECT_EQ(coordinator->status(), VoiceStatus::switching("Next desktop"));
        EXPECT_TRUE(sessions.back()->cancelCalled());
        pending(VoiceCoordinator::SwitchOutcome{});
        EXPECT_EQ(coordinator->status(), VoiceStatus::done("Next desktop"));
        EXPECT_EQ(hud->hides, QList<double>{0.8});
        // The old panel keeps its recorded hides, so the next case needs a new one. The
        // coordinator gets it only through the next SetUp.
        hud = std::make_shared<RecordingHud>();
    }
}

TEST_F(VoiceCoordinatorTest, NameHeardAtTheEndOfSpeechSwitchesAtOnce)
{
    // With the end of speech set, one partial is enough; no second acceptance is waited for.
    startListening({now(SpeechEvent::partial("music", true))});
    play();
    EXPECT_EQ(switched, QStringList{"music"});
    EXPECT_EQ(coordinator->status(), VoiceStatus::switching("Name of music"));
}

TEST_F(VoiceCoordinatorTest, SettledTranscriptIsActedOnOnlyWhenNoLongerPhraseMayFollow)
{
    struct Case {
        const char *heard;
        QStringList switched;
        std::vector<VoiceCommand> commands;
    };
    // The first four cases are complete: no candidate phrase goes on from them, and the leading
    // "switch to" makes no difference. A settled command runs as well, without waiting for the end
    // of speech.
    for (const Case &c : {Case{"mail", {"mail"}, {}}, Case{"project seventeen", {"p17"}, {}},
             Case{"switch to project seventeen", {"p17"}, {}}, Case{"back", {}, {VoiceCommand::back}},
             // "project seventeen" and "desktop seventeen" may still be on their way.
             Case{"project seven", {}, {}}, Case{"desktop seven", {}, {}}, Case{"project", {}, {}}}) {
        SCOPED_TRACE(c.heard);
        SetUp();
        switched.clear();
        commands.clear();
        candidates = {candidate("p7", 0, {"Project seven"}), candidate("p17", 1, {"Project seventeen"}),
            candidate("mail", 2, {"Mail"})};
        // The same transcript heard before it settled does not keep the settled one out.
        startListening({now(SpeechEvent::partial(c.heard)), now(SpeechEvent::partial(c.heard, false, true))});
        play();
        EXPECT_EQ(switched, c.switched);
        // Compared as vectors: two empty lists of plain values trip the sanitizer in QList.
        EXPECT_EQ(std::vector<VoiceCommand>(commands.begin(), commands.end()), c.commands);
        // The cases that wait must leave the session listening, not end it with no match.
        if (c.switched.isEmpty() && c.commands.empty()) {
            EXPECT_EQ(coordinator->status(), VoiceStatus::listening());
        }
    }
}

TEST_F(VoiceCoordinatorTest, UnclearTranscriptAtTheEndOfSpeechKeepsListening)
{
    // A pause after "project" is no reason to go to Project one.
    candidates = {candidate("work", 0, {"Work"}), candidate("word", 1, {"Word"}), candidate("p1", 2, {"Project one"})};
    for (int i = 3; i < 12; ++i)
        candidates.append(candidate(QByteArray::number(i).constData(), i, {QStringLiteral("Desk %1").arg(i)}));
    // These are three kinds of unclear text: "wor" fits both Work and Word, "banana pancake" fits
    // nothing, and "project" is only the start of a phrase. As a final, the first would offer
    // names and the second would end with no match; at the end of speech the interaction goes on,
    // since more may be said.
    startListening({now(SpeechEvent::partial("wor", true)), now(SpeechEvent::partial("banana pancake", true)),
        now(SpeechEvent::partial("project", true))});
    play();
    EXPECT_TRUE(switched.isEmpty());
    EXPECT_EQ(coordinator->status(), VoiceStatus::listening());
}

TEST_F(VoiceCoordinatorTest, NumberThatMayGrowWaitsOnlyUntilTheEndOfSpeech)
{
    // "desktop two" may still become "desktop twenty one" while the speaker talks;
    // once the decoder hears the speech end, it names the second desktop.
    struct Case {
        SpeechEvent heard;
        QStringList switched;
    };
    // With 22 desktops, "two" can still grow into "twenty one", so being settled is not enough. At
    // the end of speech the number is taken as it stands, and "twenty" goes to the twentieth
    // desktop although 21 and 22 exist.
    for (const Case &c : {Case{SpeechEvent::partial("desktop two", false, true), {}},
             Case{SpeechEvent::partial("desktop two", true), {"d2"}},
             Case{SpeechEvent::partial("desktop twenty", true), {"d20"}}}) {
        SCOPED_TRACE(c.heard.endOfSpeech ? "end of speech" : "settled");
        SetUp();
        switched.clear();
        candidates.clear();
        // The phrases end in letters, "Desk a" to "Desk v", so a spoken number can only match a
        // desktop's number and not its name.
        for (int i = 0; i < 22; ++i)
            candidates.append(candidate(QStringLiteral("d%1").arg(i + 1).toLatin1().constData(), i,
                {QStringLiteral("Desk %1").arg(QChar(u'a' + i))}));
        startListening({now(c.heard)});
        play();
        EXPECT_EQ(switched, c.switched);
    }
}

TEST_F(VoiceCoordinatorTest, SwitchOutcomesSetTheirStatusAndDelay)
{
    // Being there already is not shown as a failure: it has its own status and the short 0.8
    // delay, and the coordinator still counts as busy. A real failure shows its sentence for 2.5
    // and leaves the coordinator free.
    const struct {
        const char *name;
        VoiceCoordinator::SwitchOutcome outcome;
        VoiceStatus status;
        double hide;
        bool busy;
    } cases[] = {
        {"already there", std::unexpected(SwitchError(SwitchError::Kind::alreadyThere)),
            VoiceStatus::alreadyThere("Name of mail"), 0.8, true},
        {"failed", std::unexpected(SwitchError(SwitchError::Kind::targetNotInSnapshot)),
            VoiceStatus::failed("That desktop no longer exists."), 2.5, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        startListening({now(SpeechEvent::final("mail"))});
        play();
        ASSERT_EQ(switched, QStringList{"mail"});
        pending(c.outcome);
        EXPECT_EQ(coordinator->status(), c.status);
        EXPECT_EQ(hud->hides, QList<double>{c.hide});
        EXPECT_EQ(coordinator->isBusy(), c.busy);
        switched.clear();
        hud = std::make_shared<RecordingHud>();
    }
}

TEST_F(VoiceCoordinatorTest, FailedBackCommandShowsTheError)
{
    startListening({now(SpeechEvent::final("back"))});
    play();
    ASSERT_EQ(commands, QList<VoiceCommand>{VoiceCommand::back});
    // The same error that a switch by name reports as already there is a failure for "back", with
    // a sentence and the longer delay of 2.5.
    pending(std::unexpected(SwitchError(SwitchError::Kind::alreadyThere)));
    EXPECT_EQ(coordinator->status(), VoiceStatus::failed("You are already on that desktop."));
    EXPECT_EQ(hud->hides, QList<double>{2.5});
}

TEST_F(VoiceCoordinatorTest, CancelWhileSwitchingStillReportsTheSwitch)
{
    startListening({now(SpeechEvent::partial("music")), now(SpeechEvent::partial("music now"))});
    play();
    ASSERT_EQ(switched, QStringList{"music"});
    coordinator->cancel();
    pending(VoiceCoordinator::SwitchOutcome{});
    // The switch already under way still reports its result.
    EXPECT_EQ(coordinator->status(), VoiceStatus::done("Name of music"));
    // The cancel hides the panel at once, with a delay of 0; the completion then reports the
    // result and hides it again after 0.8.
    EXPECT_EQ(hud->hides, (QList<double>{0, 0.8}));
}

TEST_F(VoiceCoordinatorTest, StartAfterDoneBeginsAfresh)
{
    startListening({now(SpeechEvent::inputLevel(0.7f)), now(SpeechEvent::final("work"))});
    play();
    pending(VoiceCoordinator::SwitchOutcome{});
    ASSERT_EQ(coordinator->status(), VoiceStatus::done("Name of work"));
    ASSERT_EQ(coordinator->transcript(), "work");
    // The new check is left unanswered, so what is seen here is the state right after the start:
    // text, level and hold from the last interaction must already be gone.
    coordinator->start();
    EXPECT_EQ(coordinator->sessionId(), 2);
    EXPECT_EQ(coordinator->status(), VoiceStatus::requestingPermissions());
    EXPECT_EQ(coordinator->transcript(), "");
    EXPECT_EQ(coordinator->level(), 0);
    EXPECT_FALSE(coordinator->pendingEarly());
}

TEST_F(VoiceCoordinatorTest, PermissionCheckThatNeverAnswersFailsAfterTheWait)
{
    coordinator->start();
    // The two steps bracket the wait for an answer: still asking at 29.9, failed by 30.1.
    clock->advance(29.9);
    EXPECT_EQ(coordinator->status(), VoiceStatus::requestingPermissions());
    clock->advance(0.2);
    EXPECT_EQ(coordinator->status(), VoiceStatus::failed("Vorlune is still waiting for permission."));
    EXPECT_EQ(hud->hides, QList<double>{2.5});
    // A yes that comes after the wait has run out must not open a session.
    permissionChecks.takeFirst()(std::nullopt);
    EXPECT_TRUE(sessions.empty());
}

TEST_F(VoiceCoordinatorTest, PermissionErrorFailsWithItsSentence)
{
    coordinator->start();
    permissionChecks.takeFirst()(SpeechError(SpeechError::Kind::noInputDevice));
    EXPECT_EQ(
        coordinator->status(), VoiceStatus::failed(SpeechError(SpeechError::Kind::noInputDevice).description()));
    EXPECT_TRUE(sessions.empty());
    // The timer of the permission wait has to go with the failure, or it could fire later into
    // another interaction.
    EXPECT_EQ(clock->pendingCalls(), 0);
}

TEST_F(VoiceCoordinatorTest, CancelWhileCheckingPermissionsMakesNoSession)
{
    coordinator->start();
    coordinator->cancel();
    EXPECT_EQ(coordinator->status(), VoiceStatus::cancelled());
    EXPECT_EQ(hud->hides, QList<double>{0});
    coordinator->start();
    EXPECT_EQ(coordinator->sessionId(), 2);
    // This answers the first, cancelled interaction while the second is still waiting. It must not
    // count for the second, which gets its session only from its own answer below.
    permissionChecks.takeFirst()(std::nullopt);
    EXPECT_TRUE(sessions.empty());
    permissionChecks.takeFirst()(std::nullopt);
    EXPECT_EQ(sessions.size(), 1u);
    EXPECT_EQ(coordinator->status(), VoiceStatus::listening());
}

TEST_F(VoiceCoordinatorTest, SessionErrorFailsAndTearsDown)
{
    startListening({now(SpeechEvent::failure(SpeechError::recognition("decoder stopped")))});
    play();
    EXPECT_EQ(coordinator->status(), VoiceStatus::failed("Recognition problem: decoder stopped"));
    EXPECT_TRUE(sessions.back()->cancelCalled());
    // No timer of the failed interaction, such as the silence limit or the cap, may be left on the
    // clock.
    EXPECT_EQ(clock->pendingCalls(), 0);
}

TEST_F(VoiceCoordinatorTest, LevelIsPublishedAndShown)
{
    startListening({now(SpeechEvent::partial("wo")), now(SpeechEvent::inputLevel(0.5f))});
    play();
    EXPECT_EQ(coordinator->level(), 0.5f);
    EXPECT_EQ(hud->updates.last().status, VoiceStatus::listening());
    // A level update carries the transcript too, so a change of loudness doesn't wipe the words
    // from the panel.
    EXPECT_EQ(hud->updates.last().transcript, "wo");
    EXPECT_EQ(hud->updates.last().level, 0.5f);
}

// A session whose start fails at once. It notes a cancel, because the coordinator must let go of a
// session even when it never began to listen.
class FailingSession final : public SpeechSession {
public:
    std::shared_ptr<SpeechEventStream> events() const override { return m_events; }
    std::expected<void, SpeechError> start(const QStringList &) override
    {
        return std::unexpected(SpeechError(SpeechError::Kind::noInputDevice));
    }
    void stop() override { }
    void cancel() override { cancelled = true; }
    bool cancelled = false;

private:
    std::shared_ptr<SpeechEventStream> m_events = SpeechEventStream::make();
};

TEST_F(VoiceCoordinatorTest, SessionThatCannotStartFailsWithItsError)
{
    auto failing = std::make_shared<FailingSession>();
    // Only the seams needed up to the start are set. The start fails before anything is heard, so
    // the ones for matching, naming and switching are not reached.
    VoiceCoordinator::Seams seams;
    seams.makeSession = [failing] { return failing; };
    seams.candidates = [] { return QList<Candidate>{}; };
    // Answers within the call, so the failure is already there when start() returns and no posted
    // calls have to be delivered.
    seams.checkPermissions = [](auto done) { done(std::nullopt); };
    VoiceCoordinator failingCoordinator(std::move(seams), clock);
    failingCoordinator.setHud(hud);
    failingCoordinator.start();
    const QString advice = SpeechError(SpeechError::Kind::noInputDevice).description();
    EXPECT_TRUE(advice.startsWith(QStringLiteral("No microphone is available. Connect one")));
    EXPECT_EQ(failingCoordinator.status(), VoiceStatus::failed(advice));
    EXPECT_TRUE(failing->cancelled);
    // The advice stays up long enough to read, a little past the usual pause.
    ASSERT_EQ(hud->hides.size(), 1);
    EXPECT_GT(hud->hides.first(), 2.5);
    EXPECT_LT(hud->hides.first(), 4.5);
}


TEST_F(VoiceCoordinatorTest, ASwitchOrCommandEndingAfterTheUserStartedAgainLeavesTheNewInteractionAlone)
{
    // "mail" leads to a switch and "back" to a command, so both kinds of completion are tried
    // late.
    for (const char *words : {"mail", "back"}) {
        SCOPED_TRACE(words);
        startListening({now(SpeechEvent::final(words))});
        play();
        ASSERT_TRUE(pending);
        // Taken out of the fixture so that it can be called after the next interaction has begun,
        // as a slow switch would do.
        auto late = std::move(pending);
        coordinator->cancel();
        startListening({});
        ASSERT_EQ(coordinator->status(), VoiceStatus::listening());

        // Called in its own interaction, this would change the status and set the panel to hide.
        // Here it belongs to a cancelled one and must touch neither the new status nor the new
        // session.
        late(std::unexpected(SwitchError(SwitchError::Kind::alreadyThere)));
        EXPECT_EQ(coordinator->status(), VoiceStatus::listening());
        EXPECT_FALSE(sessions.back()->cancelCalled()); // the microphone stays with the new interaction
        // Ends the second interaction, so the next round can start; a start while listening would
        // be ignored.
        coordinator->cancel();
    }
}

} // namespace
} // namespace vorlune

TEST(VoiceCoordinatorFailureTest, ThePanelStaysTheUsualPauseLongerOnlyInStepWithLongAdvice)
{
    // Seconds the panel stays for advice of so many characters.
    const vorlune::test::Case<qsizetype, double> cases[] = {{0, 2.5}, {40, 2.5}, {75, 2.5}, {105, 3.5}, {135, 4.5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        // Only the length of the advice matters, so a run of the same letter stands for the text.
        EXPECT_DOUBLE_EQ(vorlune::VoiceCoordinator::failedPanelSeconds(QString(c.input, QLatin1Char('a'))), c.expected);
    }
    // One sentence of advice never keeps it much longer than the usual pause.
    EXPECT_LT(vorlune::VoiceCoordinator::failedPanelSeconds(vorlune::SpeechError(vorlune::SpeechError::Kind::noInputDevice).description()), 4.5);
}
