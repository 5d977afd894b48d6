#include "Vorlune/shell/BoardWiring.h"

#include "Vorlune/state/AppState.h"
#include "Vorlune/state/SwitchActions.h"

namespace vorlune::app {

BoardServices boardServices(AppState &state)
{
    return BoardServices{state.catalog(),
                         state.settings(),
                         state.provider(),
                         state.store(),
                         state.displayHelpers(),
                         state.ewmh(),
                         state.windowPictures(),
                         SwitchActions::of(state).switchTo,
                         [&state] { return state.overviewKeyProblem(); }};
}

BoardDesktopOperations::Services boardOperationServices(AppState &state)
{
    return BoardDesktopOperations::Services{state.catalog(), state.settings(),    state.provider(),
                                            state.notes(),   state.automations(), SwitchActions::of(state).switchTo};
}

} // namespace vorlune::app
