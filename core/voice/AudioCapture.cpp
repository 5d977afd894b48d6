/*
 * Owns one ALSA capture handle and the thread that drains it. open() creates and configures the
 * handle, start() sets the device running and launches read(), and read() passes buffers to the
 * sink until a stop or an error it cannot recover from. stop() and the destructor join that thread
 * before closing the handle. ALSA's functions are reached through the SpeechLibraries table, so
 * that must load first.
 */
#include "core/voice/AudioCapture.h"

#include "core/voice/SpeechLibraries.h"

#include <vector>

namespace vorlune {

namespace {

// Loaded by open() and inputDeviceExists(), before any other use.
const SpeechLibraries &speechLibraries()
{
    return *SpeechLibraries::get();
}

QString alsaText(int code)
{
    return QString::fromLocal8Bit(speechLibraries().snd_strerror(code));
}

} // namespace

AudioCapture::~AudioCapture()
{
    stop();
}

bool AudioCapture::inputDeviceExists(const QString &device)
{
    if (!SpeechLibraries::get())
        return false;
    snd_pcm_t *pcm = nullptr;
    // Non-blocking, so a device busy elsewhere answers at once instead of waiting.
    if (speechLibraries().snd_pcm_open(&pcm, device.toLocal8Bit().constData(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0)
        return false;
    speechLibraries().snd_pcm_close(pcm);
    return true;
}

std::expected<void, QString> AudioCapture::open()
{
    // An open device is kept: a second call neither reopens nor reconfigures it.
    if (m_pcm)
        return {};
    if (!SpeechLibraries::get())
        return std::unexpected(QStringLiteral("The audio library could not be loaded."));
    const QByteArray name = m_device.toLocal8Bit();
    int result = 0;
    if (m_configuration.isEmpty()) {
        result = speechLibraries().snd_pcm_open(&m_pcm, name.constData(), SND_PCM_STREAM_CAPTURE, 0);
    } else {
        const QByteArray text = m_configuration.toUtf8();
        snd_config_t *config = nullptr;
        snd_input_t *input = nullptr;
        // Each step runs only if the earlier ones succeeded, while the two releases depend on the
        // pointers alone, so the first negative code reaches the check below with nothing left
        // allocated.
        result = speechLibraries().snd_config_top(&config);
        if (result >= 0)
            result = speechLibraries().snd_input_buffer_open(&input, text.constData(), text.size());
        if (result >= 0)
            result = speechLibraries().snd_config_load(config, input);
        if (input)
            speechLibraries().snd_input_close(input);
        if (result >= 0)
            result = speechLibraries().snd_pcm_open_lconf(&m_pcm, name.constData(), SND_PCM_STREAM_CAPTURE, 0, config);
        if (config)
            speechLibraries().snd_config_delete(config);
    }
    if (result < 0) {
        m_pcm = nullptr;
        return std::unexpected(alsaText(result));
    }
    // One channel at 16000 Hz, with ALSA's resampling allowed for hardware of another rate, and a
    // latency of 200000 microseconds: 0.2 s, or 3200 frames.
    result = speechLibraries().snd_pcm_set_params(
        m_pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, sampleRate, 1, 200000);
    if (result < 0) {
        speechLibraries().snd_pcm_close(m_pcm);
        m_pcm = nullptr;
        return std::unexpected(alsaText(result));
    }
    return {};
}

std::expected<void, QString> AudioCapture::start(Sink sink)
{
    if (!m_pcm)
        return std::unexpected(QStringLiteral("The input device is not open."));
    const int result = speechLibraries().snd_pcm_start(m_pcm);
    if (result < 0)
        return std::unexpected(alsaText(result));
    // Set before the thread exists, since read() uses the sink without a lock.
    m_sink = std::move(sink);
    m_stopped = false;
    m_thread = std::jthread([this](std::stop_token stop) { read(stop); });
    return {};
}

void AudioCapture::read(std::stop_token stop)
{
    std::vector<std::int16_t> buffer(bufferFrames);
    while (!stop.stop_requested()) {
        // Short waits, so a stop is noticed even while no audio arrives.
        const int ready = speechLibraries().snd_pcm_wait(m_pcm, 20);
        if (ready == 0)
            continue;
        if (ready < 0) {
            if (speechLibraries().snd_pcm_recover(m_pcm, ready, 1) < 0)
                break;
            continue;
        }
        snd_pcm_sframes_t frames = speechLibraries().snd_pcm_readi(m_pcm, buffer.data(), bufferFrames);
        // After an overrun, a suspend or an interrupted call the stream is recovered and reading
        // goes on; other negative codes end the capture.
        if (frames == -EPIPE || frames == -ESTRPIPE || frames == -EINTR) {
            speechLibraries().snd_pcm_recover(m_pcm, static_cast<int>(frames), 1);
            continue;
        }
        if (frames < 0)
            break;
        if (frames > 0 && m_sink)
            m_sink(buffer.data(), static_cast<std::size_t>(frames));
    }
    // After an error the thread is still joinable, so this flag is what makes isRunning() false.
    m_stopped = true;
}

void AudioCapture::stop()
{
    m_stopped = true;
    if (m_thread.joinable()) {
        // read() uses m_pcm until it returns, so the join comes before the close. Called from the
        // sink, this would make the thread join itself.
        m_thread.request_stop();
        m_thread.join();
    }
    if (m_pcm) {
        speechLibraries().snd_pcm_drop(m_pcm);
        speechLibraries().snd_pcm_close(m_pcm);
        m_pcm = nullptr;
    }
}

} // namespace vorlune
