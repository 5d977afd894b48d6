#pragma once

#include "core/common/InputMonitor.h"

namespace vorlune::test {

// An input monitor that runs whenever asked; the test delivers its events.
class ScriptedInput : public InputMonitor {
public:
    bool start() override { return running = true; }
    void stop() override { running = false; }
    bool isRunning() const override { return running; }
    bool running = false;
};

} // namespace vorlune::test
