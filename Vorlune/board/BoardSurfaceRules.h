#pragma once

#include "Vorlune/state/BoardChord.h"

#include <QList>
#include <QObject>
#include <QString>
#include <algorithm>
#include <functional>

namespace vorlune::app {

class AppSettings;
class GlobalShortcuts;

// The rules of the Board's per-screen surfaces that do not depend on how the
// panels are drawn.
namespace BoardSurfaceRules {

// How the user opens the Board: the chord when a modifier tap opens it, else the
// combination stored for "quickSwitcher" (marked unavailable when `shortcuts` could
// not take it), else "the Board shortcut".
QString shortcutDescription(const AppSettings &settings, const GlobalShortcuts *shortcuts = nullptr);

// A Board panel lost the keyboard: one turn of the event loop later, when the
// Board still shows and no other Board panel took the keyboard, `close` runs.
// Nothing runs once `context` is gone.
void closeAfterFocusLoss(QObject *context, std::function<bool()> isVisible, std::function<bool()> anySurfaceIsKey,
                         std::function<void()> close);

// The surface on the preferred screen first; the others keep their order. No
// preferred screen, or none of the surfaces on it, leaves the list as it is.
template <typename Surface, typename Screen, typename ScreenOf>
void preferScreen(QList<Surface> &surfaces, const Screen *preferred, ScreenOf screenOf)
{
    if (!preferred)
        return;
    std::stable_partition(surfaces.begin(), surfaces.end(),
                          [&](const Surface &surface) { return screenOf(surface) == preferred; });
}

} // namespace BoardSurfaceRules

} // namespace vorlune::app
