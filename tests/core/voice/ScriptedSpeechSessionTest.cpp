/*
 * Plays short scripts of speech events through a ScriptedSpeechSession and checks what comes out
 * of its event stream. A session is started with its context words, told to stop or cancel, and
 * then its events are collected and compared in order. Where the script must have run first, the
 * test calls waitUntilPlayed before it acts, so the result does not hang on timing. The last test
 * checks the texts and the equality of speech errors.
 */
#include "core/voice/ScriptedSpeechSession.h"

#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

namespace vorlune {
namespace {

using Step = ScriptedSpeechSession::Step;

// A step is a wait and the event that follows it.
const QList<Step> twoPartials{{0.01, SpeechEvent::partial("des")}, {0.01, SpeechEvent::partial("desk two")}};

TEST(ScriptedSpeechSessionTest, StopEndsWithTheLastPartialOrTheGivenFinal)
{
    const struct {
        const char *name;
        std::optional<QString> finalOnStop;
        QString expected;
    } cases[] = {{"last partial", std::nullopt, "desk two"}, {"given final", QString("desktop two"), "desktop two"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSpeechSession session(twoPartials, c.finalOnStop);
        // No value before the start, which is not the same as a start with an empty list.
        EXPECT_FALSE(session.startedWithContext());
        ASSERT_TRUE(session.start({"Work"}));
        EXPECT_EQ(session.startedWithContext(), QStringList{"Work"});
        // Without this the stop could come before "desk two" was played, and the final would be an
        // earlier transcript.
        session.waitUntilPlayed();
        session.stop();
        EXPECT_TRUE(session.stopCalled());
        bool ended = false;
        EXPECT_EQ(test::collect(session.events(), 5000, &ended),
            (QList<SpeechEvent>{SpeechEvent::listening(), SpeechEvent::partial("des"), SpeechEvent::partial("desk two"),
                SpeechEvent::final(c.expected)}));
        EXPECT_TRUE(ended);
    }
}

TEST(ScriptedSpeechSessionTest, StopBeforeAnyPartialGivesAnEmptyFinal)
{
    ScriptedSpeechSession session({{60, SpeechEvent::partial("late")}});
    // The stop comes during the long wait, so "late" is never told and there is no partial to make
    // a final from.
    ASSERT_TRUE(session.start({}));
    session.stop();
    EXPECT_EQ(test::collect(session.events()), (QList<SpeechEvent>{SpeechEvent::listening(), SpeechEvent::final("")}));
}

TEST(ScriptedSpeechSessionTest, ScriptedFinalEndsTheStreamAndALaterStopIsNotDelivered)
{
    // The final ends the stream, so neither the partial scripted after it nor a second final from
    // the stop arrives, though stopCalled still records the stop.
    ScriptedSpeechSession session({{0, SpeechEvent::final("mail")}, {0, SpeechEvent::partial("after")}});
    ASSERT_TRUE(session.start({}));
    session.waitUntilPlayed();
    session.stop();
    EXPECT_TRUE(session.stopCalled());
    EXPECT_EQ(
        test::collect(session.events()), (QList<SpeechEvent>{SpeechEvent::listening(), SpeechEvent::final("mail")}));
}

TEST(ScriptedSpeechSessionTest, CancelDuringAWaitEndsWithoutFinal)
{
    ScriptedSpeechSession session({{60, SpeechEvent::partial("never")}});
    ASSERT_TRUE(session.start({}));
    session.cancel();
    // Returns although the step's wait was cut short: a cancelled script counts as played.
    session.waitUntilPlayed();
    EXPECT_TRUE(session.cancelCalled());
    bool ended = false;
    EXPECT_EQ(test::collect(session.events(), 5000, &ended), QList<SpeechEvent>{SpeechEvent::listening()});
    EXPECT_TRUE(ended);
}

TEST(ScriptedSpeechSessionTest, ErrorDoesNotEndTheStream)
{
    const SpeechEvent error = SpeechEvent::failure(SpeechError::audioEngine("busy"));
    ScriptedSpeechSession session({{0, error}, {0, SpeechEvent::partial("work")}});
    ASSERT_TRUE(session.start({}));
    session.waitUntilPlayed();
    EXPECT_FALSE(session.events()->isFinished());
    // Starts as true, so the check below proves that collect gave up at its limit with the stream
    // still open.
    bool ended = true;
    EXPECT_EQ(test::collect(session.events(), 100, &ended),
        (QList<SpeechEvent>{SpeechEvent::listening(), error, SpeechEvent::partial("work")}));
    EXPECT_FALSE(ended);
}

TEST(ScriptedSpeechSessionTest, EmptyScriptPlaysOnlyListening)
{
    ScriptedSpeechSession session({});
    ASSERT_TRUE(session.start({}));
    session.waitUntilPlayed();
    // Nothing in the script ends the stream, so the cancel does.
    session.cancel();
    EXPECT_EQ(test::collect(session.events()), QList<SpeechEvent>{SpeechEvent::listening()});
}

TEST(SpeechErrorTest, DescriptionsCarryTheirPayload)
{
    EXPECT_EQ(SpeechError::recognizerUnavailable("English").description(),
        "Speech recognition is not available for English right now.");
    EXPECT_EQ(SpeechError::onDeviceUnavailable("Deutsch").description(),
        "On-device recognition for Deutsch is not installed. Install the package pocketsphinx-en-us from your "
        "distribution. Vorlune never uses the network for speech.");
    EXPECT_EQ(SpeechError::audioEngine("x").description(), "Audio problem: x");
    EXPECT_EQ(
        SpeechError(SpeechError::Kind::unsupportedOS).description(), "This Linux build does not support Vorlune.");
    // Errors differ by their payload as well as by their kind.
    EXPECT_NE(SpeechError::recognition("a"), SpeechError::recognition("b"));
    EXPECT_NE(SpeechError::recognition("a"), SpeechError::audioEngine("a"));
}

} // namespace
} // namespace vorlune
