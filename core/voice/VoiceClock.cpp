/*
 * Backs one-shot waits with QTimer and the time with the steady clock. Each scheduled wait is an
 * object the caller owns, and the wait lasts only while that object lives.
 */
#include "core/voice/VoiceClock.h"

#include <QTimer>
#include <chrono>
#include <cmath>

namespace vorlune {

namespace {

class QtVoiceTimer final : public VoiceTimer {
public:
    QtVoiceTimer(double seconds, std::function<void()> action)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        // The timer is also the context object, so destroying it drops the connection along with
        // the action.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(action));
        // A negative wait becomes 0, and the rest is rounded to whole milliseconds: 1.2 gives
        // 1200.
        m_timer.start(static_cast<int>(std::llround(std::max(0.0, seconds) * 1000.0)));
    }
    void cancel() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

class SystemVoiceClock final : public VoiceClock {
public:
    double now() const override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    std::unique_ptr<VoiceTimer> schedule(double seconds, std::function<void()> action) override
    {
        return std::make_unique<QtVoiceTimer>(seconds, std::move(action));
    }
};

} // namespace

std::shared_ptr<VoiceClock> VoiceClock::system()
{
    return std::make_shared<SystemVoiceClock>();
}

} // namespace vorlune
