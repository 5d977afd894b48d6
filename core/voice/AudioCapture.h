#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <thread>

struct _snd_pcm;

namespace vorlune {

// Microphone audio through ALSA, as 16-bit mono at 16 kHz in buffers of 1024
// frames, handed to a sink on the capture thread.
class AudioCapture {
public:
    using Sink = std::function<void(const std::int16_t *samples, std::size_t count)>;

    static constexpr int sampleRate = 16000;
    static constexpr std::size_t bufferFrames = 1024;

    // configuration: ALSA configuration text that defines the device, in place of the system's.
    explicit AudioCapture(QString device = QStringLiteral("default"), QString configuration = {})
        : m_device(std::move(device))
        , m_configuration(std::move(configuration))
    {
    }
    ~AudioCapture();
    AudioCapture(const AudioCapture &) = delete;
    AudioCapture &operator=(const AudioCapture &) = delete;

    // Whether the device can be opened for capture now; it is closed again at once.
    static bool inputDeviceExists(const QString &device = QStringLiteral("default"));

    // Finds and configures the input device; the error says why there is none.
    std::expected<void, QString> open();
    // Starts reading into the sink; the error is the device's own.
    std::expected<void, QString> start(Sink sink);
    // Stops reading and closes the device; waits for the buffer being read, if any.
    void stop();
    bool isRunning() const { return m_thread.joinable() && !m_stopped; }

private:
    void read(std::stop_token stop);

    QString m_device;
    QString m_configuration;
    _snd_pcm *m_pcm = nullptr;
    Sink m_sink;
    std::atomic<bool> m_stopped = true;
    std::jthread m_thread;
};

} // namespace vorlune
