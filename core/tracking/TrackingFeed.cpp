/*
 * Turns clock ticks, idle verdicts and calls from the owner into calls on one UsageSampler. The
 * constructor hooks up the idle monitor and starts the heartbeat; idle polling waits for
 * setIdlePolling(true). Samples go through update(), which asks currentInput at that moment, and
 * the other calls go through withSampler(). The sampler is not owned and its pointer is tested
 * only for null, so it must outlive the feed.
 */
#include "core/tracking/TrackingFeed.h"

#include "core/tracking/UsageSampler.h"

#include <QPointer>

namespace vorlune {

TrackingFeed::TrackingFeed(UsageSampler *sampler, std::function<double()> secondsSinceInput,
                           std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent)
    , m_sampler(sampler)
    , m_clock(clock ? std::move(clock) : Clock::system())
    , m_idle(defaultIdleThreshold, secondsSinceInput ? std::move(secondsSinceInput) : [] { return 0.0; })
{
    // The verdict changes inside a poll; the sample follows once the poll is over.
    m_idle.onChange = [this](bool) { m_clock->schedule(0, this, [this] { update(); }); };
    scheduleBeat();
}

void TrackingFeed::scheduleBeat()
{
    m_clock->schedule(heartbeatInterval, this, [this] {
        withSampler([this](UsageSampler &sampler) {
            (void)sampler.beat();
            ++m_beats;
        });
        // Armed outside withSampler(), so the chain of beats goes on without a sampler, while
        // m_beats then stays at 0.
        scheduleBeat();
    });
}

void TrackingFeed::setIdlePolling(bool on)
{
    if (on)
        m_idle.start(idlePollInterval);
    else
        m_idle.stop();
}

void TrackingFeed::update()
{
    if (!m_sampler || !currentInput)
        return;
    // With no input the sampler is not called at all, so nothing here tells it that sampling
    // stopped. The idle verdict is read now, not when it changed.
    if (const auto input = currentInput())
        (void)m_sampler->update(*input, m_idle.isIdle());
}

void TrackingFeed::systemWillSleep()
{
    withSampler([](UsageSampler &sampler) { (void)sampler.systemWillSleep(); });
}

void TrackingFeed::systemDidWake()
{
    withSampler([](UsageSampler &sampler) { (void)sampler.systemDidWake(); });
}

void TrackingFeed::startSession(const QString &name)
{
    withSampler([&](UsageSampler &sampler) { (void)sampler.startSession(name); });
}

void TrackingFeed::pauseSession()
{
    withSampler([](UsageSampler &sampler) { (void)sampler.pauseSession(); });
}

void TrackingFeed::stopSession()
{
    withSampler([](UsageSampler &sampler) { (void)sampler.stopSession(); });
}

void TrackingFeed::withSampler(const std::function<void(UsageSampler &)> &use)
{
    if (m_sampler)
        use(*m_sampler);
}

} // namespace vorlune

#include "moc_TrackingFeed.cpp"
