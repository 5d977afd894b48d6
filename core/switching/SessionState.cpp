/*
 * Answers whether a desktop switch may start by combining the session probe with a count of the
 * overview's windows. Missing session data never blocks: the lock counts as off and the console as
 * held.
 */
#include "core/switching/SessionState.h"

namespace vorlune {

bool SessionState::isScreenLocked()
{
    const auto session = m_probe.currentSession();
    return session && session->screenLocked.value_or(false);
}

bool SessionState::isOnConsole()
{
    const auto session = m_probe.currentSession();
    return !session || session->onConsole.value_or(true);
}

// Gives nullopt when the windows can't be listed, which callers treat as no overview. With
// stopAtFirst the counts are partial, good for a more-than-zero test but not for comparing layers.
std::optional<SessionState::OverviewCounts> SessionState::countOverviewWindows(bool stopAtFirst)
{
    if (!m_windows)
        return std::nullopt;
    const auto list = m_windows->windowList(WindowListOption::onScreenOnly);
    if (!list)
        return std::nullopt;
    OverviewCounts counts;
    for (const WindowInfo &window : *list) {
        if (window.ownerName != overviewWindowOwner || !window.layer)
            continue;
        if (*window.layer == overviewLayer)
            ++counts.atOverviewLayer;
        else if (*window.layer == overviewBackdropLayer)
            ++counts.atBackdropLayer;
        else
            continue;
        if (stopAtFirst)
            break;
    }
    return counts;
}

bool SessionState::isOverviewShowing()
{
    if (ownOverviewShowing())
        return true;
    const auto counts = countOverviewWindows(false);
    // Both layers must be present, with fewer backdrops than overview windows: 1 against 3 counts
    // as showing, 2 against 2 does not.
    return counts && counts->atBackdropLayer >= 1 && counts->atBackdropLayer < counts->atOverviewLayer;
}

bool SessionState::hasOverviewWindows()
{
    if (ownOverviewShowing())
        return true;
    const auto counts = countOverviewWindows(true);
    return counts && (counts->atBackdropLayer + counts->atOverviewLayer) > 0;
}

std::optional<SwitchError> SessionState::blockingReason()
{
    // One reading serves both tests. An empty optional equals neither true nor false, so an
    // unknown state passes.
    const auto session = m_probe.currentSession();
    if (session && session->screenLocked == true)
        return SwitchError::Kind::screenLocked;
    if (session && session->onConsole == false)
        return SwitchError::Kind::sessionNotOnConsole;
    if (isOverviewShowing())
        return SwitchError::Kind::overviewActive;
    return std::nullopt;
}

} // namespace vorlune
