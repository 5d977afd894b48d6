#pragma once

#include "core/switching/SwitchFailure.h"

#include <QString>
#include <functional>
#include <optional>

namespace vorlune::app {

class AppState;

// The switches a feature may start, as the hub carries them: linked groups,
// the catalog refresh after a landing and the switch history stay with the hub.
// Every completion runs on the main thread.
struct SwitchActions {
    std::function<void(const QString &key, SwitchCompletion done)> switchTo;
    std::function<void(SwitchCompletion done)> switchBack;
    // Takes the focused window along; `whenLanded` runs once the desktop shows.
    std::function<void(const QString &key, const std::optional<QString> &displayUuid,
                       std::function<void()> whenLanded, SwitchCompletion done)>
        switchCarryingWindow;

    // The hub's own switches; `state` must outlive every copy.
    static SwitchActions of(AppState &state);
};

} // namespace vorlune::app
