#include "Vorlune/shell/BoardWiring.h"

#include "Vorlune/state/AppState.h"

namespace vorlune::app {

namespace {

SwitchToDesktop switchThrough(AppState &state)
{
    return [&state](const QString &key, SwitchCompletion done) { state.switchTo(key, std::move(done)); };
}

} // namespace

BoardServices boardServices(AppState &state)
{
    return BoardServices{state.catalog(),
                         state.settings(),
                         state.provider(),
                         state.store(),
                         state.displayHelpers(),
                         state.privateApi(),
                         state.windowPictures(),
                         switchThrough(state),
                         [&state] { return state.overviewKeyProblem(); }};
}

BoardDesktopOperations::Services boardOperationServices(AppState &state)
{
    return BoardDesktopOperations::Services{state.catalog(), state.settings(),    state.provider(),
                                            state.notes(),   state.automations(), switchThrough(state)};
}

} // namespace vorlune::app
