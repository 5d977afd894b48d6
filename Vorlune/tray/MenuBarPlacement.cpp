/*
 * Works out a starting position for the status item from the screen's width and stores it once,
 * leaving a stored value alone.
 */
#include "Vorlune/tray/MenuBarPlacement.h"

#include "Vorlune/state/AppSettings.h"

#include <cmath>

namespace vorlune::app::MenuBarPlacement {

int preferredPosition(double screenWidth)
{
    const double width = screenWidth > 0 ? screenWidth : 1728.0;
    // A width of 1920 gives 1305.6 and so 1306; a width of 0 gives 1175.
    return int(std::round(0.68 * width));
}

void seedItemPosition(AppSettings &settings, std::optional<double> mainScreenWidth)
{
    if (settings.contains(preferredPositionKey))
        return;
    settings.setValue(preferredPositionKey, qint64(preferredPosition(mainScreenWidth.value_or(0))));
}

} // namespace vorlune::app::MenuBarPlacement
