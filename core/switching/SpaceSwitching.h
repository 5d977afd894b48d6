#pragma once

#include "core/spaces/SpaceSnapshot.h"
#include "core/common/CancelToken.h"
#include "core/switching/EngineKind.h"
#include "core/switching/SwitchFailure.h"

namespace vorlune {

// One way of making a display show a desktop.
class SpaceSwitching {
public:
    virtual ~SpaceSwitching() = default;

    // The engine's own kind; a result may still report fullscreenActivation.
    virtual EngineKind kind() const = 0;

    // Started on the main thread; `done` runs later on the main thread, exactly once,
    // with a landed result or the reason it did not land. The snapshot is the one in
    // which the caller found the target; the engine never changes it.
    virtual void switchTo(const Space &space, const DisplayId &display, const SpaceSnapshot &snapshot,
                          SwitchCompletion done, CancelToken cancel = {}) = 0;
};

} // namespace vorlune
