/*
 * Translates the link modes to raw values and titles, and raw values back.
 */
#include "core/catalog/DisplayLinkMode.h"

namespace vorlune {

QString displayLinkModeRawValue(DisplayLinkMode mode)
{
    return mode == DisplayLinkMode::linked ? QStringLiteral("linked") : QStringLiteral("independent");
}

QString displayLinkModeTitle(DisplayLinkMode mode)
{
    return mode == DisplayLinkMode::linked ? QStringLiteral("Linked") : QStringLiteral("Independent");
}

std::optional<DisplayLinkMode> displayLinkModeFromRaw(const QString &raw)
{
    // Searching the list through displayLinkModeRawValue() keeps each spelling in one place; a
    // mode missing from allDisplayLinkModes() could not be read back.
    for (DisplayLinkMode mode : allDisplayLinkModes()) {
        if (displayLinkModeRawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

QList<DisplayLinkMode> allDisplayLinkModes()
{
    return {DisplayLinkMode::independent, DisplayLinkMode::linked};
}

} // namespace vorlune
