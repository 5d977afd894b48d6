/*
 * Filters the window manager's list down to application windows by layer, bounds and opacity.
 * windows() and readWindows() share that filter but differ on failure: the first gives an empty
 * list, the second an absent value, so a caller that must tell "no windows" from "could not read"
 * needs the second.
 */
#include "core/spaces/ServerWindowSource.h"

#include <limits>

namespace vorlune {

QList<DesktopWindow> ServerWindowSource::applicationWindows(const QList<WindowInfo> &list)
{
    QList<DesktopWindow> windows;
    for (qsizetype position = 0; position < list.size(); ++position) {
        const WindowInfo &info = list[position];
        if (info.layer != 0)
            continue;
        if (!info.bounds)
            continue;
        // A window that reports no alpha is kept. The negated comparison also drops NaN.
        if (info.alpha && !(*info.alpha > minimumAlpha))
            continue;
        const QString owner = info.ownerName.value_or(QString());
        // Many X clients (xlogo, xeyes, programs on other hosts) give no process:
        // they are windows all the same, only without that hint to their application.
        const bool knownProcess = info.ownerPid && *info.ownerPid > 0
                                  && *info.ownerPid <= std::numeric_limits<qint32>::max();
        // Process 0 means unknown, and the range test above makes the narrowing cast exact. The
        // position is the index in the unfiltered list, so it can have gaps: if the second of
        // three entries is dropped, the others keep 0 and 2.
        windows.append(DesktopWindow{info.number, knownProcess ? qint32(*info.ownerPid) : 0, owner,
                                     info.title.value_or(QString()), *info.bounds, int(position)});
    }
    return windows;
}

QList<DesktopWindow> ServerWindowSource::windows()
{
    return readWindows().value_or(QList<DesktopWindow>{});
}

std::optional<QList<DesktopWindow>> ServerWindowSource::readWindows()
{
    const auto list = m_api.server().windowList(WindowListOption::excludeDesktopElements);
    if (!list)
        return std::nullopt;
    return applicationWindows(*list);
}

QList<quint64> ServerWindowSource::spacesOfWindow(quint32 window)
{
    return m_api.spacesForWindows({window}, EwmhSupport::allSpacesMask);
}

} // namespace vorlune
