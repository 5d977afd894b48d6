#include "core/voice/SpeechRecognizer.h"

#include "core/common/MemoryRelease.h"
#include "core/voice/DecoderPool.h"
#include "core/voice/PhoneticLexicon.h"
#include "core/voice/SpeechDecoder.h"
#include "core/voice/SpeechGrammar.h"
#include "core/voice/SpeechLibraries.h"
#include "core/voice/SpeechSettling.h"

#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>

namespace vorlune {

void RecognitionRequest::append(const std::int16_t *samples, std::size_t count)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_ended)
            return;
        m_samples.insert(m_samples.end(), samples, samples + count);
    }
    m_wake.notify_all();
}

void RecognitionRequest::endAudio()
{
    std::function<void()> onEnded;
    {
        std::lock_guard lock(m_mutex);
        if (m_ended)
            return;
        m_ended = true;
        onEnded = m_onEnded;
    }
    m_wake.notify_all();
    if (onEnded)
        onEnded();
}

bool RecognitionRequest::hasEnded() const
{
    std::lock_guard lock(m_mutex);
    return m_ended;
}

bool RecognitionRequest::take(std::vector<std::int16_t> &out, std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, stop, [this] { return !m_samples.empty() || m_ended; });
    out.clear();
    out.swap(m_samples);
    return !out.empty() || (!m_ended && !stop.stop_requested());
}

void RecognitionRequest::setOnEnded(std::function<void()> callback)
{
    bool ended = false;
    {
        std::lock_guard lock(m_mutex);
        m_onEnded = callback;
        ended = m_ended;
    }
    if (ended && callback)
        callback();
}

struct RecognitionTask::State {
    std::mutex mutex;
    QObject *context = nullptr;
    bool cancelled = false;
    bool finished = false; // the thread of the context only
    std::stop_source stop;
    Handler handler;
    Hearing hearing;
    double watchdog = 5.0;
};

namespace {

using State = std::shared_ptr<RecognitionTask::State>;

// Loaded by SpeechDecoder::load(), before any decoder exists.
const SpeechLibraries &speech()
{
    return *SpeechLibraries::get();
}

// One frame of the decoder, 10 ms: a pause is measured to the frame.
constexpr std::size_t sliceSamples = 160;

void deliver(const State &state, std::optional<RecognitionResult> result, std::optional<RecognitionError> error)
{
    {
        std::lock_guard lock(state->mutex);
        if (state->cancelled || state->finished)
            return;
        if (error || (result && result->isFinal)) {
            state->finished = true;
            state->stop.request_stop();
        }
    }
    // A copy: the handler may drop the task that holds it.
    const auto handler = state->handler;
    handler(std::move(result), std::move(error));
}

void post(const State &state, std::optional<RecognitionResult> result, std::optional<RecognitionError> error)
{
    std::lock_guard lock(state->mutex);
    if (state->cancelled || !state->context)
        return;
    QMetaObject::invokeMethod(
        state->context, [state, result, error] { deliver(state, result, error); }, Qt::QueuedConnection);
}

void postHearing(const State &state)
{
    std::lock_guard lock(state->mutex);
    if (state->cancelled || !state->context || !state->hearing)
        return;
    QMetaObject::invokeMethod(
        state->context,
        [state] {
            {
                std::lock_guard lock(state->mutex);
                if (state->cancelled || state->finished)
                    return;
            }
            const auto hearing = state->hearing;
            hearing();
        },
        Qt::QueuedConnection);
}

void startWatchdog(const State &state)
{
    std::lock_guard lock(state->mutex);
    if (state->cancelled || !state->context)
        return;
    QObject *context = state->context;
    QMetaObject::invokeMethod(
        context,
        [state, context] {
            auto *timer = new QTimer(context);
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, context, [state] {
                deliver(state, std::nullopt,
                    RecognitionError{
                        RecognitionError::timedOut, QStringLiteral("The recogniser did not finish in time.")});
            });
            timer->start(static_cast<int>(state->watchdog * 1000));
        },
        Qt::QueuedConnection);
}

struct DecoderLease {
    DecoderPool &pool;
    SpeechModel model;
    std::unique_ptr<SpeechDecoder> decoder;

    ~DecoderLease()
    {
        if (decoder)
            pool.give(model, std::move(decoder));
    }
};

bool useGrammar(const SpeechDecoder &decoder, const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    FILE *file = fmemopen(utf8.data(), static_cast<std::size_t>(utf8.size()), "r");
    if (!file)
        return false;
    const SpeechLibraries &libraries = speech();
    const auto languageWeight = static_cast<float32>(libraries.cmd_ln_float_r(decoder.config, "-lw"));
    fsg_model_t *fsg = libraries.fsg_model_read(file, libraries.ps_get_logmath(decoder.ps), languageWeight);
    std::fclose(file);
    if (!fsg)
        return false;
    const bool ok = libraries.ps_set_fsg(decoder.ps, "vorlune", fsg) >= 0
        && libraries.ps_set_search(decoder.ps, "vorlune") >= 0;
    libraries.fsg_model_free(fsg);
    return ok;
}

// Every pronunciation the decoder's dictionary holds for a word, as phones joined by spaces.
QStringList pronunciations(ps_decoder_t *ps, const QString &word)
{
    QStringList all;
    for (int variant = 1;; ++variant) {
        const QString entry = variant == 1 ? word : QStringLiteral("%1(%2)").arg(word).arg(variant);
        char *phones = speech().ps_lookup_word(ps, entry.toUtf8().constData());
        if (!phones)
            return all;
        all.append(QString::fromLatin1(phones));
        speech().ckd_free(phones);
    }
}

// The common words read so far, by language model file, for the life of the process.
struct CommonWords {
    std::mutex mutex;
    std::map<QString, QList<std::pair<QString, QStringList>>> loaded;
};

CommonWords &commonWordsRead()
{
    static CommonWords read;
    return read;
}

bool hasCommonWords(const SpeechModel &model)
{
    std::lock_guard lock(commonWordsRead().mutex);
    return commonWordsRead().loaded.contains(model.languageModelFile);
}

// The language's most often said words that the dictionary pronounces, most
// often said first, with their pronunciations: read once per model from its
// language model, the model's largest file; none without one.
const QList<std::pair<QString, QStringList>> &commonWords(const SpeechModel &model, ps_decoder_t *ps)
{
    // Enough that the words sounding like a vocabulary's still leave plenty.
    constexpr std::size_t candidates = 3000;
    auto &[mutex, loaded] = commonWordsRead();
    std::lock_guard lock(mutex);
    const auto known = loaded.find(model.languageModelFile);
    if (known != loaded.end())
        return known->second;
    QList<std::pair<QString, QStringList>> &words = loaded[model.languageModelFile];
    const QByteArray path = model.languageModelFile.toLocal8Bit();
    ngram_model_t *language = path.isEmpty()
        ? nullptr
        : speech().ngram_model_read(nullptr, path.constData(), NGRAM_AUTO, speech().ps_get_logmath(ps));
    if (!language)
        return words;
    const std::uint32_t count = speech().ngram_model_get_counts(language)[0];
    std::vector<std::pair<int32, int32>> ranked; // (probability, word id)
    ranked.reserve(count);
    for (std::uint32_t id = 0; id < count; ++id) {
        int32 used = 0;
        ranked.emplace_back(speech().ngram_ng_prob(language, static_cast<int32>(id), nullptr, 0, &used), id);
    }
    std::sort(ranked.begin(), ranked.end(), std::greater<>());
    for (const auto &[probability, id] : ranked) {
        if (static_cast<std::size_t>(words.size()) >= candidates)
            break;
        const QString word = QString::fromUtf8(speech().ngram_word(language, id));
        const bool plain = !word.isEmpty() && word.front().isLower()
            && std::all_of(word.begin(), word.end(), [](QChar c) {
                   return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('\'');
               });
        if (!plain)
            continue;
        QStringList sounds = pronunciations(ps, word);
        if (!sounds.isEmpty())
            words.append({word, std::move(sounds)});
    }
    speech().ngram_model_free(language);
    return words;
}

// How many common words the grammar hears as speech outside the vocabulary:
// the more of them, the fewer words said outside it that only a phrase of the
// vocabulary comes near ("pizza" taken for "the seventh", "elephant" for
// "eleventh"); more than this and the short numbers said alone start to be
// heard as a longer word ("one" as "blind").
constexpr qsizetype otherWordCount = 1000;

// The grammar with every phrase whose words can all be pronounced.
std::optional<QString> prepare(ps_decoder_t *ps, const SpeechModel &model, const QStringList &contextualStrings)
{
    SpeechGrammar grammar = SpeechGrammar::fromPhrases(contextualStrings);
    QStringList unpronounceable;
    // Known words keep their pronunciations.
    const auto add = [ps](const QString &word, const QString &phones) {
        const QByteArray utf8 = word.toUtf8();
        if (char *known = speech().ps_lookup_word(ps, utf8.constData())) {
            speech().ckd_free(known);
            return true;
        }
        return !phones.isEmpty()
            && speech().ps_add_word(ps, utf8.constData(), phones.toLatin1().constData(), FALSE) >= 0;
    };
    for (const QString &word : grammar.words) {
        if (!add(word, PhoneticLexicon::pronounce(word)))
            unpronounceable.append(word);
    }
    // Alternative pronunciations follow the word's own as "word(2)", "word(3)"...
    for (const QString &word : grammar.words) {
        for (const QString &variant : PhoneticLexicon::variants(word)) {
            const QStringList known = pronunciations(ps, word);
            if (!known.isEmpty() && !known.contains(variant))
                add(QStringLiteral("%1(%2)").arg(word).arg(known.size() + 1), variant);
        }
    }
    for (const auto &[word, phone] : SpeechGrammar::outsideSounds()) {
        if (!add(word, phone))
            return std::nullopt;
    }
    grammar.dropPhrasesWith(unpronounceable);
    if (grammar.phrases.isEmpty())
        return std::nullopt;
    QStringList heard;
    for (const QString &word : std::as_const(grammar.words))
        heard.append(pronunciations(ps, word));
    QStringList acting;
    for (const QString &word : grammar.actingWords())
        acting.append(pronunciations(ps, word));
    const auto &common = commonWords(model, ps);
    const QStringList others = grammar.othersUnlike(common, heard, acting, otherWordCount);
    const QSet<QString> chosen(others.begin(), others.end());
    for (const auto &[word, sounds] : common) {
        if (chosen.contains(word) && add(SpeechGrammar::otherWord(word), sounds.first()))
            grammar.others.append(word);
    }
    // A number the vocabulary does not hold names no desktop, however near it sounds
    // to one ("seventy" to "seventeen").
    for (const QString &word : SpeechGrammar::countingWords()) {
        if (grammar.words.contains(word) || chosen.contains(word))
            continue;
        const QStringList sounds = pronunciations(ps, word);
        if (!sounds.isEmpty() && add(SpeechGrammar::otherWord(word), sounds.first()))
            grammar.others.append(word);
    }
    for (const QString &number : grammar.numbersNearPhrases()) {
        const QStringList numberWords = number.split(QLatin1Char(' '));
        const bool heardAsOutside = std::all_of(numberWords.begin(), numberWords.end(), [&](const QString &word) {
            const QStringList sounds = pronunciations(ps, word);
            return !sounds.isEmpty() && add(SpeechGrammar::otherWord(word), sounds.first());
        });
        if (heardAsOutside)
            grammar.numbersNotHeld.append(number);
    }
    return grammar.fsg();
}

struct Gates {
    double minScorePerFrame;
    double settleHold;
    double settleQuiet;
    double settleFound;
};

void run(DecoderPool &pool, const State &state, std::shared_ptr<RecognitionRequest> request, SpeechModel model,
         Gates gates)
{
    const std::stop_token stop = state->stop.get_token();
    const auto fail = [&](const QString &text) {
        post(state, std::nullopt, RecognitionError{RecognitionError::modelFailed, text});
    };
    DecoderLease lease{pool, model, pool.take(model)};
    if (!lease.decoder) {
        fail(QStringLiteral("The speech model could not be loaded."));
        return;
    }
    SpeechDecoder &decoder = *lease.decoder;
    if (decoder.vocabulary.isEmpty() || decoder.vocabulary != request->contextualStrings) {
        decoder.vocabulary.clear();
        const std::optional<QString> grammar = prepare(decoder.ps, model, request->contextualStrings);
        const bool usable = grammar && useGrammar(decoder, *grammar);
        if (!usable) {
            fail(QStringLiteral("There is nothing to listen for."));
            return;
        }
        decoder.vocabulary = request->contextualStrings;
    }
    if (speech().ps_start_utt(decoder.ps) < 0) {
        fail(QStringLiteral("The recogniser could not start."));
        return;
    }
    decoder.inUtterance = true;
    postHearing(state);

    const auto confident = [&](const char *hypothesis, int score) -> QString {
        const int frames = speech().ps_get_n_frames(decoder.ps);
        // Speech outside the vocabulary is no phrase at all, not the nearest one.
        if (!hypothesis || !*hypothesis || frames <= 0 || SpeechGrammar::heardOutside(QString::fromUtf8(hypothesis)))
            return {};
        return static_cast<double>(score) / frames >= gates.minScorePerFrame
            ? SpeechGrammar::heardPhrase(QString::fromUtf8(hypothesis))
            : QString();
    };

    QString lastPartial;
    bool inSpeech = false;
    SpeechSettling settling(gates.settleHold, gates.settleQuiet, gates.settleFound);
    std::vector<std::int16_t> samples;
    while (request->take(samples, stop)) {
        if (stop.stop_requested())
            return;
        // Frame by frame, so a pause is measured to the frame; the hypothesis after each
        // batch of audio, and every tenth of a second of a backlog, which still yields
        // partial results as it goes and can be cancelled.
        for (std::size_t offset = 0; offset < samples.size() && !stop.stop_requested(); offset += sliceSamples) {
            const std::size_t count = std::min(sliceSamples, samples.size() - offset);
            speech().ps_process_raw(decoder.ps, samples.data() + offset, count, FALSE, FALSE);
            settling.frame(samples.data() + offset, count);
            if (offset + count < samples.size() && (offset / sliceSamples + 1) % 10 != 0)
                continue;
            int32 score = 0;
            const char *hypothesis = speech().ps_get_hyp(decoder.ps, &score);
            const QString text = confident(hypothesis, score);
            const bool speechEnded = std::exchange(inSpeech, speech().ps_get_in_speech(decoder.ps) != 0) && !inSpeech;
            const bool settled = settling.hypothesis(text);
            // A phrase heard on the way that is no longer heard ("six" in "sixty") is
            // taken back with an empty partial, so that it does not stand as what was said
            // when the final result comes too late.
            if ((!text.isEmpty() || !lastPartial.isEmpty()) && (text != lastPartial || speechEnded || settled)) {
                lastPartial = text;
                post(state, RecognitionResult{text, false, speechEnded, settled}, std::nullopt);
            }
        }
    }
    if (stop.stop_requested())
        return;
    speech().ps_end_utt(decoder.ps);
    decoder.inUtterance = false;
    int32 score = 0;
    const char *hypothesis = speech().ps_get_hyp(decoder.ps, &score);
    post(state, RecognitionResult{confident(hypothesis, score), true}, std::nullopt);
}

} // namespace

RecognitionTask::~RecognitionTask()
{
    cancel();
}

void RecognitionTask::cancel()
{
    if (!m_state)
        return;
    QObject *context = nullptr;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->cancelled = true;
        m_state->stop.request_stop();
        context = std::exchange(m_state->context, nullptr);
    }
    // Later: the handler that drops the task may be running inside a call to the context.
    if (context)
        context->deleteLater();
}

void SpeechRecognizer::preload() const
{
    if (!m_model.isInstalled())
        return;
    if (auto decoder = m_decoders.take(m_model)) {
        commonWords(m_model, decoder->ps);
        m_decoders.give(m_model, std::move(decoder));
    }
}

void SpeechRecognizer::readCommonWords(const QLocale &locale, const QString &modelRoot)
{
    const auto model = SpeechModel::forLocale(locale, modelRoot);
    // A command said before the warm-up has read them already.
    if (!model || !model->isInstalled() || hasCommonWords(*model))
        return;
    {
        // The words' pronunciations come from a decoder's dictionary; the decoder goes again at once.
        const auto decoder = SpeechDecoder::load(*model);
        if (!decoder)
            return;
        commonWords(*model, decoder->ps);
    }
    memory::trim();
}

std::unique_ptr<SpeechRecognizer> SpeechRecognizer::make(DecoderPool &decoders, const QLocale &locale,
                                                         const QString &modelRoot)
{
    auto model = SpeechModel::forLocale(locale, modelRoot);
    if (!model)
        return nullptr;
    return std::unique_ptr<SpeechRecognizer>(new SpeechRecognizer(decoders, locale, std::move(*model)));
}

std::unique_ptr<RecognitionTask> SpeechRecognizer::recognitionTask(
    std::shared_ptr<RecognitionRequest> request, RecognitionTask::Handler handler, RecognitionTask::Hearing hearing)
{
    std::unique_ptr<RecognitionTask> task(new RecognitionTask);
    auto state = std::make_shared<RecognitionTask::State>();
    state->context = new QObject;
    state->handler = std::move(handler);
    state->hearing = std::move(hearing);
    state->watchdog = watchdog;
    task->m_state = state;
    request->setOnEnded([weak = std::weak_ptr<RecognitionTask::State>(state)] {
        if (auto alive = weak.lock())
            startWatchdog(alive);
    });
    m_decoders.decode(state->stop,
        [&pool = m_decoders, state, request = std::move(request), model = m_model,
            gates = Gates{minScorePerFrame, settleHold, settleQuiet, settleFound}] {
            run(pool, state, request, model, gates);
        });
    return task;
}

} // namespace vorlune
