#pragma once

#include "core/tracking/IdleSource.h"

#include <QByteArray>
#include <memory>

typedef struct _XDisplay Display;
class QSocketNotifier;

namespace vorlune::x11 {

// Seconds since the last input of the X session, as the MIT screen-saver extension counts
// them: any key, button or pointer motion resets it. Alarms on the X Sync extension's
// IDLETIME counter tell when that time reaches a threshold and when input ends it, so
// nobody has to poll.
class ScreenSaverIdleSource : public IdleSource {
public:
    // A connection of its own to the display (DISPLAY when none is named); nothing when the
    // display cannot be opened or lacks the extension.
    static std::unique_ptr<ScreenSaverIdleSource> open(const QByteArray &displayName = {});
    ~ScreenSaverIdleSource() override;
    ScreenSaverIdleSource(const ScreenSaverIdleSource &) = delete;
    ScreenSaverIdleSource &operator=(const ScreenSaverIdleSource &) = delete;

    // NaN when the server does not answer.
    double secondsSinceInput() override;
    // False without the X Sync extension or its IDLETIME counter. The calls come on the
    // thread that armed the alarms, from its event loop.
    bool watchThreshold(std::optional<double> threshold, std::function<void(bool idle)> crossed) override;

private:
    explicit ScreenSaverIdleSource(Display *display);
    // Arms the one alarm for idleness to start (`forIdle`) or to end.
    void arm(bool forIdle);
    void readEvents();
    // Events a round trip left in the queue reach readEvents too.
    void readQueuedLater();

    Display *m_display;
    int m_syncEventBase = 0;
    unsigned long m_idleCounter = 0;
    unsigned long m_alarm = 0;
    qint64 m_thresholdMs = 0;
    std::function<void(bool)> m_crossed;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace vorlune::x11
