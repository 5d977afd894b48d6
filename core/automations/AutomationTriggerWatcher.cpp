#include "core/automations/AutomationTriggerWatcher.h"

#include "core/automations/AutomationRunner.h"
#include "core/automations/AutomationStore.h"

#include <QCoreApplication>
#include <chrono>
#include <stop_token>

namespace vorlune {

struct AutomationTriggerWatcher::Step {
    QString spaceKey;
    AutomationTrigger trigger;
};

// One change being acted on. Its steps are walked on the main thread; each
// step's runs proceed on the runner's threads.
struct AutomationTriggerWatcher::Task {
    AutomationRunner &runner;
    std::weak_ptr<bool> watcherAlive;
    std::stop_source stop;
    QList<Step> steps;
    qsizetype next = 0;
};

AutomationTriggerWatcher::AutomationTriggerWatcher(AutomationRunner &runner) : m_runner(runner)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.callOnTimeout([this] { fire(); });
}

AutomationTriggerWatcher::~AutomationTriggerWatcher()
{
    if (m_pending)
        m_pending->stop.request_stop();
}

void AutomationTriggerWatcher::observe(const KeyMap &currentKeysByDisplay)
{
    m_latest = currentKeysByDisplay;
    if (!m_seeded) {
        m_settled = currentKeysByDisplay;
        m_seeded = true;
        return;
    }
    if (currentKeysByDisplay == m_settled)
        return; // a waiting task finds nothing to do when it fires
    if (m_pending)
        m_pending->stop.request_stop();
    m_pending = std::make_shared<Task>(Task{m_runner, m_alive, {}, {}, 0});
    const double seconds = std::max(0.0, debounce);
    m_timer.start(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds)));
}

void AutomationTriggerWatcher::reset()
{
    m_timer.stop();
    if (m_pending)
        m_pending->stop.request_stop();
    m_pending.reset();
    m_seeded = false;
    m_settled.clear();
    m_latest.clear();
}

void AutomationTriggerWatcher::fire()
{
    const std::shared_ptr<Task> task = m_pending;
    if (!task || task->stop.stop_requested())
        return;
    const KeyMap old = m_settled;
    m_settled = m_latest;
    for (const auto &[display, spaceKey] : m_settled) {
        const auto before = old.find(display);
        if (before != old.end() && before->second == spaceKey)
            continue;
        if (before != old.end())
            task->steps.append({before->second, AutomationTrigger::onExit});
        task->steps.append({spaceKey, AutomationTrigger::onEnter});
    }
    runNextStep(task);
}

// Each selection is taken on the main thread, where the store lives, when its
// step begins; so arrive automations are chosen after the leave ones have run.
void AutomationTriggerWatcher::runNextStep(const std::shared_ptr<Task> &task)
{
    while (task->next < task->steps.size()) {
        if (task->watcherAlive.expired())
            return;
        const Step step = task->steps[task->next++];
        QList<Automation> selection = task->runner.store().automationsForSpaceKey(step.spaceKey, step.trigger);
        if (selection.isEmpty())
            continue;
        task->runner.startSequence(std::move(selection), task->stop.get_token(), [task] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [task] { runNextStep(task); }, Qt::QueuedConnection);
        });
        return;
    }
}

} // namespace vorlune
