#pragma once

#include "core/voice/SpeechModel.h"

#include <QString>
#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace vorlune {

struct SpeechDecoder;

// The recognisers' decoders and the threads that decode with them. Loading a
// model takes far longer than decoding a command, so one idle decoder per model
// is kept for the next command. A cancelled decode ends by itself at its next
// chunk of audio, so nobody waits for it but the pool's end, which stops the
// decodes still running and waits for them before it frees any decoder.
//
// The program has one, built by its start-up and handed to every recogniser;
// a test builds its own.
class DecoderPool {
public:
    DecoderPool();
    ~DecoderPool();
    DecoderPool(const DecoderPool &) = delete;
    DecoderPool &operator=(const DecoderPool &) = delete;

    // The model's idle decoder, else a newly loaded one; none when it cannot be loaded.
    std::unique_ptr<SpeechDecoder> take(const SpeechModel &model);
    // Keeps the decoder, its utterance ended, for the next command of its model.
    void give(const SpeechModel &model, std::unique_ptr<SpeechDecoder> decoder);
    // Frees the idle decoders (about 20 MB each) and gives the memory back to the
    // system; the next recognition loads its own again.
    void clear();

    // Runs a decode on a thread of its own; `stop` is requested when the pool ends.
    void decode(std::stop_source stop, std::function<void()> work);

private:
    struct Running {
        std::stop_source stop;
        std::shared_ptr<std::atomic<bool>> done;
        std::thread thread;
    };

    static QString key(const SpeechModel &model);

    std::mutex m_mutex;
    std::map<QString, std::unique_ptr<SpeechDecoder>> m_idle;
    // Apart from m_mutex: a decode that ends gives its decoder back while the pool waits for it.
    std::mutex m_runningMutex;
    std::list<Running> m_running;
};

} // namespace vorlune
