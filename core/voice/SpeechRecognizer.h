#pragma once

#include "core/voice/SpeechModel.h"

#include <QLocale>
#include <QStringList>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace vorlune {

class DecoderPool;

struct RecognitionResult {
    QString text;
    bool isFinal = false;
    // A partial result at which the decoder heard the speech end.
    bool endOfSpeech = false;
    // A partial result that held still into a short quiet, well before the
    // decoder's end of speech: what was said, if the speaker has stopped.
    bool settled = false;

    bool operator==(const RecognitionResult &) const = default;
};

struct RecognitionError {
    // The codes that only mean the recognition ended without a result.
    static constexpr int cancelled = 216;
    static constexpr int noSpeech = 1110;
    static constexpr int modelFailed = 1;
    static constexpr int timedOut = 2;

    int code = 0;
    QString description;

    bool operator==(const RecognitionError &) const = default;
};

// The audio of one recognition, 16-bit mono at 16 kHz, with the phrases the
// recogniser may hear. Audio may be appended from any thread.
class RecognitionRequest {
public:
    QStringList contextualStrings;

    void append(const std::int16_t *samples, std::size_t count);
    void endAudio();
    bool hasEnded() const;

    // The recogniser's side.
    // Waits for audio; false once the audio has ended and all of it was taken.
    bool take(std::vector<std::int16_t> &out, std::stop_token stop);
    void setOnEnded(std::function<void()> callback);

private:
    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::vector<std::int16_t> m_samples;
    bool m_ended = false;
    std::function<void()> m_onEnded;
};

// One running recognition. Its handler runs on the thread that started it
// (through that thread's event loop): partial results, then exactly one final
// result or error, unless cancelled first.
class RecognitionTask {
public:
    using Handler = std::function<void(std::optional<RecognitionResult>, std::optional<RecognitionError>)>;
    // Called the same way once the decoder takes in the audio, before any result.
    using Hearing = std::function<void()>;

    ~RecognitionTask();
    RecognitionTask(const RecognitionTask &) = delete;
    RecognitionTask &operator=(const RecognitionTask &) = delete;

    // No handler call follows.
    void cancel();

    // Shared with the decoding thread.
    struct State;

private:
    friend class SpeechRecognizer;
    RecognitionTask() = default;

    std::shared_ptr<State> m_state;
};

// Speech recognition on this computer: a pocketsphinx decoder bounded by a
// grammar of the request's phrases, with a confidence gate, since a grammar
// always yields some phrase.
class SpeechRecognizer {
public:
    // None when no model exists for the locale's language. Decodes with the
    // decoders of the pool, which outlives the recogniser.
    static std::unique_ptr<SpeechRecognizer> make(
        DecoderPool &decoders, const QLocale &locale, const QString &modelRoot = SpeechModel::defaultRoot);

    const QLocale &locale() const { return m_locale; }
    // A library on this computer is always there when its model is.
    bool isAvailable() const { return true; }
    bool supportsOnDeviceRecognition() const { return m_model.isInstalled(); }

    // Hypotheses that score worse per 10 ms frame are heard as nothing.
    double minScorePerFrame = -60.0;
    // A hypothesis is settled once it has held for `settleHold` seconds of audio, the
    // last `settleQuiet` of them quieter than a 32nd of the loudest heard so far,
    // and at most `settleFound` seconds of sound came after it was found. The quiet
    // outlasts the pauses within what a speaker says (up to 0.12 s before the "p" of
    // "desktop two please"), so a phrase with more words after it is not settled.
    double settleHold = 0.08;
    double settleQuiet = 0.15;
    double settleFound = 0.15;
    // Seconds from the end of the audio to the final result before the task gives up.
    double watchdog = 5.0;

    // Loads the model ahead of the first recognition; blocks, so call it off the main thread.
    void preload() const;
    // Reads the language's common words, which every grammar is made with, ahead of the
    // first recognition: after the model, the longest part of its preparation (the
    // language model is the largest file a recognition reads). The model is let go
    // again, its memory given back. Blocks, so call it off the main thread.
    static void readCommonWords(const QLocale &locale, const QString &modelRoot = SpeechModel::defaultRoot);

    // The audio is kept from the start; the decoder may take a while to load
    // before `hearing` says it decodes it.
    [[nodiscard]] std::unique_ptr<RecognitionTask> recognitionTask(std::shared_ptr<RecognitionRequest> request,
        RecognitionTask::Handler handler, RecognitionTask::Hearing hearing = {});

private:
    SpeechRecognizer(DecoderPool &decoders, QLocale locale, SpeechModel model)
        : m_decoders(decoders)
        , m_locale(std::move(locale))
        , m_model(std::move(model))
    {
    }

    DecoderPool &m_decoders;
    QLocale m_locale;
    SpeechModel m_model;
};

} // namespace vorlune
