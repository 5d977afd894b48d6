#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace vorlune::test {

// Waits for a real process or X server to reach a state, letting the event loop
// run and looking again every `pollMs`; gives up after `timeoutMs`.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10'000, int pollMs = 5)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (condition())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, pollMs);
        QThread::msleep(pollMs);
    }
    return condition();
}

} // namespace vorlune::test
