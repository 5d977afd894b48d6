#include "core/switching/DesktopRearranger.h"

#include "core/switching/ReorderPlan.h"

#include <numeric>
#include <utility>

namespace vorlune {

DesktopRearranger::DesktopRearranger(std::shared_ptr<DesktopControl> control) : m_control(std::move(control)) {}

bool DesktopRearranger::addDesktop()
{
    const std::optional<int> count = m_control->desktopCount();
    if (!count)
        return false;
    bool sent = m_control->requestDesktopCount(*count + 1);
    // Window managers keep names of desktops deleted earlier, and some (fluxbox)
    // write their own list of names when they make the desktop: once the new
    // count is out, the names go back as they were, and the new desktop gets
    // the name the writer of the names gives a desktop it has none for.
    writeNamesOnceCounted(*count + 1);
    return sent;
}

void DesktopRearranger::writeNamesOnceCounted(int count)
{
    m_pendingCount = count;
    settle();
}

bool DesktopRearranger::moveWindow(quint32 window, int desktop)
{
    m_pendingMoves.insert(window, desktop);
    return m_control->moveWindowToDesktop(window, desktop);
}

bool DesktopRearranger::showDesktop(int index)
{
    m_pendingCurrent = index;
    return m_control->requestCurrentDesktop(index);
}

bool DesktopRearranger::settle()
{
    if (m_pendingCount && m_control->desktopCount() == m_pendingCount) {
        m_pendingCount.reset();
        if (m_names)
            m_names->desktopCountChanged();
    }
    if (!m_pendingMoves.isEmpty()) {
        QHash<quint32, int> unmoved;
        for (const WindowPlacement &placement : m_control->windowPlacements()) {
            const auto sent = m_pendingMoves.constFind(placement.window);
            if (sent != m_pendingMoves.constEnd() && placement.desktop != *sent)
                unmoved.insert(placement.window, *sent);
        }
        // A window that has gone is waited for no more.
        m_pendingMoves = std::move(unmoved);
    }
    if (m_pendingCurrent && m_control->currentDesktop() == m_pendingCurrent)
        m_pendingCurrent.reset();
    return !m_pendingCount && m_pendingMoves.isEmpty() && !m_pendingCurrent;
}

void DesktopRearranger::stopWaiting()
{
    if (std::exchange(m_pendingCount, std::nullopt) && m_names)
        m_names->desktopCountChanged();
    m_pendingMoves.clear();
    m_pendingCurrent.reset();
}

bool DesktopRearranger::deleteDesktop(int index)
{
    const std::optional<int> count = m_control->desktopCount();
    if (!count || *count < 2 || index < 0 || index >= *count)
        return false;
    const int neighbour = neighbourAfterDeleting(index);
    const std::optional<int> current = m_control->currentDesktop();

    // Everything after the deleted desktop shifts down by one, so the desktop
    // that finally goes away is the last one, and it is empty by then.
    bool sent = true;
    for (const WindowPlacement &placement : m_control->windowPlacements()) {
        if (!placement.desktop)
            continue;
        const int desktop = *placement.desktop;
        if (desktop == index)
            sent = moveWindow(placement.window, neighbour) && sent;
        else if (desktop > index)
            sent = moveWindow(placement.window, desktop - 1) && sent;
    }
    QList<int> order;
    for (int i = 0; i < *count; ++i) {
        if (i != index)
            order.append(i);
    }
    const bool permuted = m_control->permuteDesktopIdentities(order);
    if (permuted && m_names)
        m_names->desktopsReordered(order);
    sent = permuted && sent;
    if (current) {
        const int next = *current == index ? neighbour : (*current > index ? *current - 1 : *current);
        if (next != *current)
            sent = showDesktop(next) && sent;
    }
    sent = m_control->requestDesktopCount(*count - 1) && sent;
    writeNamesOnceCounted(*count - 1);
    return sent;
}

bool DesktopRearranger::moveDesktop(int from, int to)
{
    const std::optional<int> count = m_control->desktopCount();
    if (!count || from < 0 || from >= *count || to < 0 || to >= *count)
        return false;
    if (from == to)
        return true;
    QList<int> order(*count);
    std::iota(order.begin(), order.end(), 0);
    order = ReorderPlan::apply(ReorderMove{from, to}, order); // position i takes the desktop at order[i]
    QList<int> newIndex(*count);
    for (int i = 0; i < *count; ++i)
        newIndex[order[i]] = i;

    const std::optional<int> current = m_control->currentDesktop();
    bool sent = true;
    for (const WindowPlacement &placement : m_control->windowPlacements()) {
        if (!placement.desktop || *placement.desktop < 0 || *placement.desktop >= *count)
            continue;
        const int target = newIndex[*placement.desktop];
        if (target != *placement.desktop)
            sent = moveWindow(placement.window, target) && sent;
    }
    const bool permuted = m_control->permuteDesktopIdentities(order);
    if (permuted && m_names)
        m_names->desktopsReordered(order);
    sent = permuted && sent;
    if (current && *current >= 0 && *current < *count && newIndex[*current] != *current)
        sent = showDesktop(newIndex[*current]) && sent;
    return sent;
}

} // namespace vorlune
