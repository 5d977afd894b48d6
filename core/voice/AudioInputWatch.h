#pragma once

#include "core/common/Clock.h"

#include <QObject>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace vorlune {

// Whether ALSA has a capture device that voice can open: its default device, which
// a sound server, a Bluetooth headset or the user's ~/.asoundrc may give without any
// device file. ALSA is asked off the main thread, since opening the default device
// may wait on a sound server and the first opening loads the audio library; readers
// get the last answer at once. The first question waits until firstCheckDelay after
// the watch is made, so a start does not share its time with it; an answer older
// than maxAge, when read, is asked again in the background.
class AudioInputWatch : public QObject {
    Q_OBJECT
public:
    using Check = std::function<bool()>;

    static constexpr double firstCheckDelay = 2.0;
    static constexpr double maxAge = 3.0;

    // check: asks ALSA and waits for its answer; by default, whether the default
    // capture device opens.
    explicit AudioInputWatch(std::shared_ptr<Clock> clock = Clock::system(), Check check = {},
                             QObject *parent = nullptr);
    // Waits for a question under way.
    ~AudioInputWatch() override;

    // The last answer; none before the first. An old answer, or none, asks again.
    std::optional<bool> present();

signals:
    // A new answer that differs from the one before (the first one too), sent from
    // the thread that asked.
    void changed(bool present);

private:
    void ask();
    void run(std::stop_token stop);

    std::shared_ptr<Clock> m_clock;
    Check m_check;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    bool m_started = false;
    bool m_wanted = false;
    bool m_asking = false;
    std::optional<bool> m_answer;
    double m_answeredAt = 0;
    std::jthread m_thread;
};

} // namespace vorlune
