#include "core/voice/DecoderPool.h"

#include "core/common/MemoryRelease.h"
#include "core/voice/SpeechDecoder.h"

namespace vorlune {

DecoderPool::DecoderPool() = default;

DecoderPool::~DecoderPool()
{
    // The decodes first: they give their decoders back as they end.
    std::lock_guard lock(m_runningMutex);
    for (Running &running : m_running) {
        running.stop.request_stop();
        running.thread.join();
    }
}

QString DecoderPool::key(const SpeechModel &model)
{
    return model.acousticFolder + QLatin1Char('\n') + model.dictionaryFile;
}

std::unique_ptr<SpeechDecoder> DecoderPool::take(const SpeechModel &model)
{
    {
        std::lock_guard lock(m_mutex);
        auto idle = m_idle.find(key(model));
        if (idle != m_idle.end()) {
            auto decoder = std::move(idle->second);
            m_idle.erase(idle);
            return decoder;
        }
    }
    return SpeechDecoder::load(model);
}

void DecoderPool::give(const SpeechModel &model, std::unique_ptr<SpeechDecoder> decoder)
{
    if (decoder->inUtterance) {
        SpeechLibraries::get()->ps_end_utt(decoder->ps);
        decoder->inUtterance = false;
    }
    std::lock_guard lock(m_mutex);
    m_idle.try_emplace(key(model), std::move(decoder));
}

void DecoderPool::clear()
{
    std::map<QString, std::unique_ptr<SpeechDecoder>> idle;
    {
        std::lock_guard lock(m_mutex);
        idle.swap(m_idle);
    }
    if (idle.empty())
        return;
    idle.clear();
    // The allocator keeps what a model freed for the process's next allocations: give
    // it back to the system, so the program is as small as before voice was used.
    memory::trim();
}

void DecoderPool::decode(std::stop_source stop, std::function<void()> work)
{
    std::lock_guard lock(m_runningMutex);
    m_running.remove_if([](Running &running) {
        if (!running.done->load())
            return false;
        running.thread.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    m_running.push_back(Running{std::move(stop), done, std::thread([work = std::move(work), done] {
                                    work();
                                    done->store(true);
                                })});
}

} // namespace vorlune
