#pragma once

#include "core/automations/AutomationTrigger.h"

#include <QString>
#include <QTimer>
#include <map>
#include <memory>

namespace vorlune {

class AutomationRunner;

// Turns changes of the current desktops into runs of their leave and arrive
// automations, once a change has held for `debounce` seconds. Used on the main
// thread; the runs proceed on the runner's threads. The runner must outlive it.
class AutomationTriggerWatcher {
public:
    // Display key ("linked" for a linked pair, else the display's uuid) → desktop key.
    using KeyMap = std::map<QString, QString>;

    explicit AutomationTriggerWatcher(AutomationRunner &runner);
    // Cancels its pending task; runs under way see the cancellation.
    ~AutomationTriggerWatcher();
    AutomationTriggerWatcher(const AutomationTriggerWatcher &) = delete;
    AutomationTriggerWatcher &operator=(const AutomationTriggerWatcher &) = delete;

    // Seconds a change must hold before it is acted on; read when a change starts a task.
    double debounce = 0.3;

    void observe(const KeyMap &currentKeysByDisplay);
    // Forgets everything: the next map seeds again.
    void reset();

    bool isSeeded() const { return m_seeded; }
    const KeyMap &settledKeys() const { return m_settled; }

private:
    struct Task;
    struct Step;

    void fire();
    static void runNextStep(const std::shared_ptr<Task> &task);

    AutomationRunner &m_runner;
    KeyMap m_settled;
    KeyMap m_latest;
    bool m_seeded = false;
    std::shared_ptr<Task> m_pending;
    QTimer m_timer;
    // Continuations that arrive after the watcher is gone find this expired.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vorlune
