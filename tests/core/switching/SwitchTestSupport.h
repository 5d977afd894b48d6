#pragma once

#include "core/switching/SwitchFailure.h"
#include "core/switching/SwitchRuntime.h"
#include "platform/fake/ManualClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

namespace vorlune {

inline void PrintTo(const SwitchFailure &failure, std::ostream *out)
{
    *out << failure.description().toStdString();
}

} // namespace vorlune

namespace vorlune::test {

// Background work runs inline on a manual clock; completions still go through the event loop.
inline SwitchRuntime manualRuntime(const std::shared_ptr<fake::ManualClock> &clock)
{
    SwitchRuntime runtime;
    runtime.clock = clock;
    runtime.runInBackground = SwitchRuntime::inlineExecutor();
    return runtime;
}

// Starts a switch and runs the event loop until its completion arrives.
inline std::optional<SwitchOutcome> awaitSwitch(const std::function<void(SwitchCompletion)> &start,
                                                int *completions = nullptr)
{
    std::optional<SwitchOutcome> outcome;
    int calls = 0;
    start([&](SwitchOutcome result) {
        ++calls;
        outcome = std::move(result);
    });
    // Inline work completes within the first rounds; a real background thread may take longer.
    QElapsedTimer timer;
    timer.start();
    while (!outcome && timer.elapsed() < 10'000) {
        QCoreApplication::processEvents();
        if (!outcome)
            QThread::usleep(200);
    }
    QCoreApplication::processEvents();
    if (completions)
        *completions = calls;
    EXPECT_TRUE(outcome.has_value()) << "the switch never completed";
    return outcome;
}

} // namespace vorlune::test
