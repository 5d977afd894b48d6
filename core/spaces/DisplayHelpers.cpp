/*
 * Answers questions about displays by chaining small lookups on a DisplaySource, from UUID to
 * number to bounds or from pointer to screen. A step that yields nothing ends the chain with an
 * absent result, except that screenUnderMouse falls back to the main screen. The shared "Main" id
 * is handled apart, since it is not a UUID and belongs to no single monitor.
 */
#include "core/spaces/DisplayHelpers.h"

#include "core/spaces/DisplayId.h"

#include <QUuid>

namespace vorlune {

std::optional<QString> DisplayHelpers::uuidForDisplayId(quint32 number)
{
    return m_source.uuidForDisplayNumber(number);
}

std::optional<quint32> DisplayHelpers::displayIdForUuid(const QString &uuid)
{
    // Text that is no UUID, "Main" included, is turned away before the display system is asked.
    if (QUuid::fromString(uuid).isNull())
        return std::nullopt;
    const quint32 number = m_source.displayNumberForUuid(uuid);
    return number == 0 ? std::nullopt : std::optional<quint32>(number);
}

std::optional<QString> DisplayHelpers::uuidOf(const ScreenInfo &screen)
{
    if (!screen.number)
        return std::nullopt;
    return uuidForDisplayId(*screen.number);
}

std::optional<ScreenInfo> DisplayHelpers::screenUnderMouse()
{
    // The one screen there is is under the mouse: the server need not be asked where it is.
    if (const QList<ScreenInfo> screens = m_source.screens(); screens.size() == 1)
        return screens.front();
    // With an unknown pointer position, or a pointer in a gap between screens, the loop finds
    // nothing and the focused screen is used.
    if (const auto pointer = m_source.pointerLocation()) {
        for (const ScreenInfo &screen : m_source.screens()) {
            if (screen.frame.contains(*pointer))
                return screen;
        }
    }
    return m_source.mainScreen();
}

std::optional<ScreenInfo> DisplayHelpers::screenForDisplayUuid(const QString &uuid)
{
    // This comparison is case-sensitive, unlike the UUID comparison below it.
    if (uuid == DisplayId::mainUuid)
        return screenUnderMouse();
    for (const ScreenInfo &screen : m_source.screens()) {
        const auto screenUuid = uuidOf(screen);
        if (screenUuid && screenUuid->compare(uuid, Qt::CaseInsensitive) == 0)
            return screen;
    }
    return std::nullopt;
}

std::optional<QString> DisplayHelpers::displayNameForUuid(const QString &uuid)
{
    // Must come before the screen lookup, which would resolve "Main" to the screen under the
    // pointer and return that monitor's name.
    if (uuid == DisplayId::mainUuid)
        return allDisplaysName;
    const auto screen = screenForDisplayUuid(uuid);
    if (!screen)
        return std::nullopt;
    return screen->name;
}

std::optional<QString> DisplayHelpers::cursorDisplayUuid()
{
    if (m_source.screens().isEmpty())
        return std::nullopt;
    const auto pointer = m_source.pointerLocation();
    if (!pointer)
        return std::nullopt;
    const auto number = m_source.displayAtPoint(*pointer);
    if (!number)
        return std::nullopt;
    return uuidForDisplayId(*number);
}

std::optional<QPointF> DisplayHelpers::centerOfDisplayUuid(const QString &uuid)
{
    const auto number = displayIdForUuid(uuid);
    if (!number)
        return std::nullopt;
    const auto bounds = m_source.displayBounds(*number);
    if (!bounds)
        return std::nullopt;
    // Converting first keeps the true middle: a 1920 by 1080 screen at the origin gives (960,
    // 540), where the integer QRect::center gives (959, 539).
    return QRectF(*bounds).center();
}

} // namespace vorlune

namespace vorlune {

bool isBuiltInConnector(const QString &connector)
{
    // Matches only at the start, so "eDP-1" counts as built in and "DP-1" does not.
    for (const char *prefix : {"eDP", "LVDS", "DSI"}) {
        if (connector.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace vorlune
