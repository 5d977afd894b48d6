/*
 * Runs automations action by action and reports how each one ended. start and startSequence put
 * the work on a thread pool, and run then gives each action a thread of its own and waits for its
 * result, a stop request or the time limit. Stop tokens carry cancellation down from the caller or
 * from m_shutdown to the operation. An operation has to heed its token, because run joins its
 * thread before moving on.
 */
#include "core/automations/AutomationRunner.h"

#include "core/automations/AutomationStore.h"
#include "core/common/Overloaded.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vorlune {

namespace {

// Seconds as a sleep: not-a-number and negative values sleep not at all, and
// anything beyond a billion seconds counts as a billion.
std::chrono::nanoseconds sleepLength(double seconds)
{
    // Written as a negation because every comparison with not-a-number is false; seconds <= 0
    // would let it through to the conversion below.
    if (!(seconds > 0))
        return std::chrono::nanoseconds(0);
    // The cap keeps the product at 1e18, which fits a signed 64-bit integer; half a second gives
    // 500000000.
    return std::chrono::nanoseconds(qint64(std::min(seconds, 1e9) * 1e9));
}

// Sleeps until the time has passed or the token is cancelled; true when it slept through.
bool sleepFor(std::chrono::nanoseconds length, std::stop_token stop)
{
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    // Nothing notifies this condition and its predicate stays false, so the wait ends by time or
    // by a stop request. wait_for returns false in both cases, and the token tells them apart.
    return !never.wait_for(lock, stop, length, [] { return false; }) && !stop.stop_requested();
}

} // namespace

AutomationRunner::AutomationRunner(AutomationStore &store, ActionExecutor &executor)
    : m_store(store), m_executor(executor)
{
    // Runs mostly wait on children and timers: many may wait at once.
    m_pool.setMaxThreadCount(64);
}

AutomationRunner::~AutomationRunner()
{
    // The stop must come first: waitForDone blocks until the queued and running work has ended,
    // and without the request it would sit through long waits. Tasks still in the queue run too,
    // with a token that is already stopped.
    m_shutdown.request_stop();
    m_pool.waitForDone();
}

// Called on the action's own thread by run. Every kind but Wait goes to the executor with the same
// token, so a time limit and a cancellation look alike to an operation.
ActionResult AutomationRunner::perform(const AutomationAction &action, std::stop_token stop)
{
    using A = AutomationAction;
    return std::visit(
        Overloaded{
            [&](const A::OpenApp &a) { return m_executor.openApp(a.bundleId, stop); },
            [&](const A::OpenPath &a) { return m_executor.openPath(a.path, stop); },
            [&](const A::OpenUrl &a) { return m_executor.openUrl(a.url, stop); },
            [&](const A::RunShortcut &a) { return m_executor.runShortcut(a.name, stop); },
            [&](const A::RunShell &a) { return m_executor.runShell(a.script, stop); },
            [&](const A::AppleScript &a) { return m_executor.runAppleScript(a.source, stop); },
            [&](const A::Pomodoro &a) { return m_executor.startPomodoro(a.minutes, a.breakMinutes, stop); },
            [&](const A::Session &a) { return m_executor.session(a.op, a.name, stop); },
            [&](const A::Wait &a) -> ActionResult {
                if (!sleepFor(sleepLength(a.seconds), stop))
                    return std::unexpected(AutomationError::cancelled());
                return {};
            },
        },
        action.kind);
}

AutomationRunReport AutomationRunner::run(const Automation &automation, std::stop_token stop)
{
    AutomationRunReport report{automation.name, 0, {}, {}};
    for (const AutomationAction &action : automation.actions) {
        const QString summary = action.summary();

        struct Race {
            std::mutex mutex;
            std::condition_variable_any ended;
            std::optional<ActionResult> result;
        } race;
        // A separate source for each action lets the time limit stop this operation without
        // cancelling the rest of the run.
        std::stop_source operationStop;
        // If stop was requested earlier, the callback runs right here, so the operation starts
        // with a stopped token. The loop does not break off, and the remaining actions still get
        // their entries in the report.
        std::stop_callback passOn(stop, [&] { operationStop.request_stop(); });
        // The lambda holds action and race by reference, so the thread must be joined before this
        // pass of the loop ends.
        std::thread operation([&, token = operationStop.get_token()] {
            ActionResult result = perform(action, token);
            std::lock_guard lock(race.mutex);
            race.result = std::move(result);
            race.ended.notify_all();
        });

        // The timer: whichever ends first decides the action's outcome.
        ActionResult outcome;
        {
            std::unique_lock lock(race.mutex);
            const auto deadline = std::chrono::steady_clock::now() + sleepLength(actionTimeout);
            // Wakes on a result, a stop request or the deadline. The result is tested under the
            // lock, so one stored before the wait began is not missed, and a success already
            // stored counts even if the run was cancelled meanwhile.
            race.ended.wait_until(lock, stop, deadline, [&] { return race.result.has_value(); });
            // An action that fails because the run was cancelled reports the
            // cancellation, whichever of the two was noticed first.
            if (stop.stop_requested() && !(race.result && *race.result))
                outcome = std::unexpected(AutomationError::cancelled());
            else if (race.result)
                outcome = *race.result;
            else
                outcome = std::unexpected(AutomationError::timeout(summary));
        }
        // The next action starts only once this one's operation has returned.
        operationStop.request_stop();
        // The outcome is settled by now, so an operation that succeeds after the deadline still
        // counts as timed out.
        operation.join();

        // A failure does not end the run. If the second of three actions fails, the report has 2
        // successes, 1 failure text and 3 steps.
        if (outcome) {
            ++report.succeeded;
            report.steps.append({summary, std::nullopt});
        } else {
            report.failures.append(summary + QStringLiteral(": ") + outcome.error().description());
            report.steps.append({summary, outcome.error().description()});
        }
    }
    // Called on the thread that executes run, which is a pool thread for automations begun through
    // start or startSequence.
    if (onReport)
        onReport(report);
    return report;
}

void AutomationRunner::start(Automation automation, std::function<void(const AutomationRunReport &)> done)
{
    // The automation is moved into the task, so later changes by the caller do not reach the run.
    // The task uses this, which is why the destructor waits for the pool.
    m_pool.start([this, automation = std::move(automation), done = std::move(done)] {
        const AutomationRunReport report = run(automation, m_shutdown.get_token());
        if (done)
            done(report);
    });
}

void AutomationRunner::startSequence(QList<Automation> automations, std::stop_token stop, std::function<void()> done)
{
    m_pool.start([this, automations = std::move(automations), stop = std::move(stop), done = std::move(done)] {
        // run takes a single token, so this source joins two: a stop from the caller or from
        // m_shutdown cancels the sequence. The callbacks are declared after it and so are
        // destroyed before it.
        std::stop_source either;
        std::stop_callback fromCaller(stop, [&] { either.request_stop(); });
        std::stop_callback fromShutdown(m_shutdown.get_token(), [&] { either.request_stop(); });
        // One automation finishes before the next begins, all in a single pool task. After a stop
        // the rest are still passed to run, with a stopped token.
        for (const Automation &automation : automations)
            run(automation, either.get_token());
        if (done)
            done();
    });
}

void AutomationRunner::runAll(const QString &spaceKey, AutomationTrigger trigger)
{
    // The store is asked on the calling thread, before the task is queued. The empty token can
    // never be stopped, so only m_shutdown cancels this sequence.
    startSequence(m_store.automationsForSpaceKey(spaceKey, trigger), {});
}

} // namespace vorlune
