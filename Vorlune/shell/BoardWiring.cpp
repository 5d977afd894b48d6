/*
 * Gathers what the Board and its desktop operations need from one AppState, so both work through
 * the same catalog, settings, provider and switch action.
 */
#include "Vorlune/shell/BoardWiring.h"

#include "Vorlune/state/AppState.h"
#include "Vorlune/state/SwitchActions.h"
#include "platform/x11/X11WindowHints.h"

#include <QWidget>

namespace vorlune::app {

BoardServices boardServices(AppState &state)
{
    // The values are positional, so their order has to follow that of BoardServices. The key
    // problem is a callback, asked of the state at each call rather than fixed here.
    return BoardServices{state.catalog(),
                         state.settings(),
                         state.provider(),
                         state.store(),
                         state.displayHelpers(),
                         state.ewmh(),
                         state.windowPictures(),
                         SwitchActions::of(state).switchTo,
                         [&state] { return state.overviewKeyProblem(); },
                         &x11::isCompositing,
                         [](QWidget &panel) {
                             x11::WindowHints hints;
                             hints.fullScreen = true;
                             hints.skipTaskbar = true;
                             hints.everyDesktop = true;
                             // winId() creates the native window if the widget has none yet, so
                             // the hints have an X window to go to before the first showing. X ids
                             // fit in 32 bits, so the cast loses nothing.
                             x11::prepareToMap(quint32(panel.winId()), hints);
                         },
                         [](QWidget &prompt) {
                             x11::WindowHints hints;
                             hints.prompt = true;
                             x11::prepareToMap(quint32(prompt.winId()), hints);
                         }};
}

BoardDesktopOperations::Services boardOperationServices(AppState &state)
{
    return BoardDesktopOperations::Services{state.catalog(), state.settings(),    state.provider(),
                                            state.ewmh(),    state.notes(),       state.automations(),
                                            SwitchActions::of(state).switchTo};
}

} // namespace vorlune::app
