/*
 * Feeds recogniser results and errors to one utterance and compares the events it puts on its
 * stream with a table. A row says what arrives before a stop, the grace given to that stop and
 * what arrives after it. The events are collected once the whole row has been fed, and the
 * teardown count shows that the audio was let go exactly once.
 */
#include "core/voice/SpeechUtterance.h"

#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

namespace vorlune {
namespace {

struct Outcome {
    std::optional<RecognitionResult> result;
    std::optional<RecognitionError> error;
};

Outcome partialResult(const QString &text, bool endOfSpeech = false)
{
    return {RecognitionResult{text, false, endOfSpeech}, {}};
}
Outcome finalResult(const QString &text) { return {RecognitionResult{text, true}, {}}; }
Outcome errorResult(int code) { return {{}, RecognitionError{code, "lost"}}; }

// What was said ends the same way for every session: the recogniser's final
// transcript, also after a stop; only a grace that runs out, or an error once
// the audio is stopped, falls back to the last partial transcript.
TEST(SpeechUtteranceTest, EndsWithTheFinalTranscriptElseTheLastPartialOnceStopped)
{
    // In the first row "desk" comes twice and is told once. In the third row the second "one" is
    // told again, because its end of speech flag differs.
    const struct {
        const char *name;
        QList<Outcome> beforeStop;
        std::optional<double> grace; // no stop when none
        QList<Outcome> afterStop;
        QList<SpeechEvent> told;
    } cases[] = {
        {"final", {partialResult("desk"), partialResult("desk"), finalResult("desktop two")}, std::nullopt, {},
            {SpeechEvent::partial("desk"), SpeechEvent::final("desktop two")}},
        {"final after the stop", {partialResult("one")}, 60, {finalResult("")},
            {SpeechEvent::partial("one"), SpeechEvent::final("")}},
        {"grace runs out", {partialResult("one"), partialResult("one", true)}, 0, {},
            {SpeechEvent::partial("one"), SpeechEvent::partial("one", true), SpeechEvent::final("one")}},
        {"error while listening", {partialResult("one"), errorResult(RecognitionError::timedOut)}, std::nullopt, {},
            {SpeechEvent::partial("one"), SpeechEvent::failure(SpeechError::recognition("lost"))}},
        {"error after the stop", {partialResult("one")}, 60, {errorResult(RecognitionError::timedOut)},
            {SpeechEvent::partial("one"), SpeechEvent::final("one")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto events = SpeechEventStream::make();
        int teardowns = 0;
        SpeechUtterance utterance(events, [&] { ++teardowns; });
        for (const Outcome &r : c.beforeStop)
            utterance.take(r.result, r.error);
        if (c.grace) {
            // The second stop must not change the outcome: the row with grace 0 still expects its
            // last partial as the final, not a wait for the 60 of the later call.
            utterance.stop(*c.grace);
            utterance.stop(60);
        }
        for (const Outcome &r : c.afterStop)
            utterance.take(r.result, r.error);
        EXPECT_EQ(test::collect(events, 5000), c.told);
        EXPECT_TRUE(utterance.hasEnded());
        EXPECT_EQ(teardowns, 1);
        // Once ended, a late final and a cancel must not run the teardown a second time.
        utterance.take(finalResult("late").result, std::nullopt);
        utterance.cancel();
        EXPECT_EQ(teardowns, 1);
    }
}

} // namespace
} // namespace vorlune
