/*
 * Wraps three AppState switches in function objects, so a feature can start them without knowing
 * AppState. The callbacks are moved on to the hub, and nothing here calls them.
 */
#include "Vorlune/state/SwitchActions.h"

#include "Vorlune/state/AppState.h"

namespace vorlune::app {

SwitchActions SwitchActions::of(AppState &state)
{
    return {
        .switchTo = [&state](const QString &key, SwitchCompletion done) { state.switchTo(key, std::move(done)); },
        .switchBack = [&state](SwitchCompletion done) { state.switchBack(std::move(done)); },
        .switchCarryingWindow =
            [&state](const QString &key, const std::optional<QString> &displayUuid, std::function<void()> whenLanded,
                     SwitchCompletion done) {
                state.switchCarryingWindow(key, displayUuid, std::move(whenLanded), std::move(done));
            },
    };
}

} // namespace vorlune::app
