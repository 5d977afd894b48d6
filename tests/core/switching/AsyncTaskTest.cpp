/*
 * Checks how coroutine tasks run under startAsync: a task runs inside the starting call up to its
 * first pause, the Qt event loop resumes it, and the completion callback is called at its end.
 * Each coroutine writes to a trace, so the tests can compare the steps reached before and after
 * events are processed.
 */
#include "core/switching/AsyncTask.h"
#include "core/switching/VirtualOverview.h"

#include "MemoryDesktopControl.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace vorlune;

namespace {

AsyncTask<int> twoPausesThenValue(OverviewDriving &driver, QStringList &trace)
{
    trace << "start";
    co_await driver.pauseSeconds(0);
    trace << "after first";
    // A negative length must end like any other pause, or the task would never reach its value.
    co_await driver.pauseSeconds(-1);
    trace << "after second";
    co_return 7;
}

AsyncTask<int> outer(OverviewDriving &driver, QStringList &trace)
{
    const int inner = co_await twoPausesThenValue(driver, trace);
    trace << "outer resumed";
    // The inner 7 times 6 gives the 42 expected below, which shows that the value passed through
    // both tasks.
    co_return inner * 6;
}

} // namespace

TEST(AsyncTaskTest, PausesSuspendUntilTheEventLoopResumesThem)
{
    // The driver, trace and result are declared before the task starts because the coroutines and
    // the callback keep references to them across the pauses.
    VirtualOverview driver(std::make_shared<test::MemoryDesktopControl>(2),
                                 [] { return std::optional(QRectF(0, 0, 800, 600)); });
    QStringList trace;
    std::optional<int> result;
    startAsync<int>(outer(driver, trace), [&](int value) { result = value; });

    EXPECT_EQ(trace, QStringList{"start"});
    EXPECT_FALSE(result.has_value());
    // The limit of 100 rounds makes a task that is never resumed fail the test instead of hanging
    // it.
    for (int round = 0; round < 100 && !result; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(trace, (QStringList{"start", "after first", "after second", "outer resumed"}));
    EXPECT_EQ(result, 42);
}

TEST(AsyncTaskTest, TaskWithoutPausesFinishesInsideTheStartingCall)
{
    QStringList trace;
    auto immediate = [](QStringList &log) -> AsyncTask<void> {
        log << "ran";
        co_return;
    };
    bool finished = false;
    startAsync(immediate(trace), [&] { finished = true; });
    EXPECT_TRUE(finished);
    EXPECT_EQ(trace, QStringList{"ran"});
}

TEST(AsyncTaskTest, CancelledPausesEndAtOnce)
{
    VirtualOverview driver(std::make_shared<test::MemoryDesktopControl>(2),
                                 [] { return std::optional(QRectF(0, 0, 800, 600)); });
    QStringList trace;
    bool finished = false;
    auto longPauses = [](OverviewDriving &d, QStringList &log) -> AsyncTask<void> {
        co_await d.pauseSeconds(600);
        log << "first";
        co_await d.pauseSeconds(600);
        log << "second";
    };
    startAsync(longPauses(driver, trace), [&] { finished = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(trace.isEmpty());
    // One call must end the pause under way and also the one started after it; otherwise the
    // second would still wait its 600 seconds.
    driver.cancelPauses();
    for (int round = 0; round < 100 && !finished; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(finished);
    EXPECT_EQ(trace, (QStringList{"first", "second"}));
}
