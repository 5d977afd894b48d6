/*
 * Finds which application owns each wanted space by walking the window list and asking on which
 * spaces a window lies. The first suitable window on a space decides its owner, and spaces without
 * one are missing from the result.
 */
#include "core/spaces/FullscreenOwnerResolver.h"

#include <QHash>
#include <limits>

namespace vorlune::FullscreenOwnerResolver {

std::unordered_map<quint64, RunningApp> ownersOfSpaces(EwmhSupport &api, const QSet<quint64> &wanted)
{
    std::unordered_map<quint64, RunningApp> result;
    const auto list = api.server().windowList(WindowListOption::all);
    if (!list)
        return result;

    QHash<qint32, RunningApp> cache;
    // Spaces leave this set once they have an owner, which keeps later windows from replacing it
    // and ends the walk early. If windows of pids 10 and 20 both lie on space 7, the one listed
    // first wins.
    QSet<quint64> remaining = wanted;
    for (const WindowInfo &window : *list) {
        if (remaining.isEmpty())
            break;
        // The range test must precede the narrowing to qint32, which could otherwise turn a large
        // value into another process's pid.
        if (window.layer != 0 || !window.ownerPid || *window.ownerPid < std::numeric_limits<qint32>::min()
            || *window.ownerPid > std::numeric_limits<qint32>::max())
            continue;
        const qint32 pid = qint32(*window.ownerPid);
        for (const quint64 space : api.spacesForWindows({window.number}, EwmhSupport::allSpacesMask)) {
            if (!remaining.contains(space))
                continue;
            // An application is looked up once per pid, and only when one of its windows lies on a
            // wanted space. The name falls back from the application to the window's owner name,
            // then to a text such as "App 42".
            auto cached = cache.find(pid);
            if (cached == cache.end()) {
                const auto app = api.server().runningApplication(pid);
                RunningApp owner{pid, app ? app->bundleId : std::nullopt, {}};
                if (app && app->name)
                    owner.name = *app->name;
                else if (window.ownerName)
                    owner.name = *window.ownerName;
                else
                    owner.name = QStringLiteral("App ") + QString::number(pid);
                cached = cache.insert(pid, owner);
            }
            result[space] = *cached;
            remaining.remove(space);
        }
    }
    return result;
}

} // namespace vorlune::FullscreenOwnerResolver
