#pragma once

#include "core/automations/ActionExecutor.h"
#include "core/automations/Automation.h"
#include "core/automations/AutomationRunReport.h"

#include <QThreadPool>
#include <functional>
#include <stop_token>

namespace vorlune {

class AutomationStore;

// Carries out automations: the actions one after the other, each raced
// against actionTimeout. A failing action never stops the run. Runs proceed on
// the runner's own worker threads, never on the main thread.
class AutomationRunner {
public:
    AutomationRunner(AutomationStore &store, ActionExecutor &executor);
    // Cancels what is still running and waits for it to end.
    ~AutomationRunner();
    AutomationRunner(const AutomationRunner &) = delete;
    AutomationRunner &operator=(const AutomationRunner &) = delete;

    AutomationStore &store() const { return m_store; }

    // Seconds one action may take; set before the first run.
    double actionTimeout = 30.0;
    // Called with every report, on the run's worker thread; set before the first run.
    std::function<void(const AutomationRunReport &)> onReport;

    // Blocks until the run has ended: call it off the main thread. Cancelling
    // the token reaches the action under way and every one still to come.
    AutomationRunReport run(const Automation &automation, std::stop_token stop = {});

    // Starts one run on a worker thread and returns at once; done, when given,
    // hears its report there after onReport.
    void start(Automation automation, std::function<void(const AutomationRunReport &)> done = {});
    // Runs the automations one after the other on a worker thread, then calls
    // done there. The list is taken by the caller, who owns the store.
    void startSequence(QList<Automation> automations, std::stop_token stop, std::function<void()> done = {});
    // The enabled automations of a desktop with this trigger, selected now (on
    // the main thread, where the store lives) and run one after the other.
    void runAll(const QString &spaceKey, AutomationTrigger trigger);

private:
    ActionResult perform(const AutomationAction &action, std::stop_token stop);

    AutomationStore &m_store;
    ActionExecutor &m_executor;
    std::stop_source m_shutdown;
    QThreadPool m_pool;
};

} // namespace vorlune
