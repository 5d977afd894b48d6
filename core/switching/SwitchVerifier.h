#pragma once

#include "core/spaces/SpaceProvider.h"
#include "core/common/CancelToken.h"
#include "core/switching/SwitchRuntime.h"

#include <functional>
#include <memory>

namespace vorlune {

// The bounded wait that tells whether a display really arrived on a desktop.
class SwitchVerifier {
public:
    struct Config {
        double initialWait = 0.12;  // seconds before the first poll
        double pollInterval = 0.06; // seconds after each poll
        qint64 maxPolls = 10;

        bool operator==(const Config &) const = default;
    };

    // Blocks the calling background thread: one first wait, then exactly maxPolls polls,
    // each followed by one wait. Cancellation only drops the remaining waits.
    static bool verifyNow(SpaceId target, const DisplayId &display, SpaceProvider &provider, const Config &config,
                          const SwitchRuntime &runtime, const CancelToken &cancel = {});

    // Runs verifyNow on the runtime's background executor and hands the answer to
    // `done` on the main thread.
    static void verify(SpaceId target, const DisplayId &display, std::shared_ptr<SpaceProvider> provider,
                       const Config &config, const SwitchRuntime &runtime, std::function<void(bool landed)> done,
                       const CancelToken &cancel = {});
};

} // namespace vorlune
