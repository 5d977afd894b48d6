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
    QStringList names = m_control->desktopNames();
    bool sent = m_control->requestDesktopCount(*count + 1);
    // Window managers keep names of desktops deleted earlier; a new desktop must
    // not inherit one. Some (fluxbox) write their own list of names when they make
    // the desktop: ours go in after the new count is out.
    names.append(QString());
    writeNamesOnceCounted(*count + 1, names);
    return sent;
}

void DesktopRearranger::writeNamesOnceCounted(int count, const QStringList &names)
{
    m_pending = PendingNames{count, names};
    writeNamesIfPublished();
}

bool DesktopRearranger::writeNamesIfPublished()
{
    if (m_pending && m_control->desktopCount() == m_pending->count)
        writePendingNames();
    return !m_pending;
}

void DesktopRearranger::writePendingNames()
{
    if (const std::optional<PendingNames> pending = std::exchange(m_pending, std::nullopt))
        m_control->setDesktopNames(pending->names);
}

bool DesktopRearranger::deleteDesktop(int index)
{
    const std::optional<int> count = m_control->desktopCount();
    if (!count || *count < 2 || index < 0 || index >= *count)
        return false;
    const int neighbour = neighbourAfterDeleting(index);
    const std::optional<int> current = m_control->currentDesktop();
    QStringList names = m_control->desktopNames();

    // Everything after the deleted desktop shifts down by one, so the desktop
    // that finally goes away is the last one, and it is empty by then.
    bool sent = true;
    for (const WindowPlacement &placement : m_control->windowPlacements()) {
        if (!placement.desktop)
            continue;
        const int desktop = *placement.desktop;
        if (desktop == index)
            sent = m_control->moveWindowToDesktop(placement.window, neighbour) && sent;
        else if (desktop > index)
            sent = m_control->moveWindowToDesktop(placement.window, desktop - 1) && sent;
    }
    QList<int> order;
    for (int i = 0; i < *count; ++i) {
        if (i != index)
            order.append(i);
    }
    sent = m_control->permuteDesktopIdentities(order) && sent;
    if (current) {
        const int next = *current == index ? neighbour : (*current > index ? *current - 1 : *current);
        if (next != *current)
            sent = m_control->requestCurrentDesktop(next) && sent;
    }
    if (index < names.size())
        names.removeAt(index);
    sent = m_control->setDesktopNames(names) && sent;
    sent = m_control->requestDesktopCount(*count - 1) && sent;
    writeNamesOnceCounted(*count - 1, names);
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
    const QStringList names = m_control->desktopNames();
    bool sent = true;
    for (const WindowPlacement &placement : m_control->windowPlacements()) {
        if (!placement.desktop || *placement.desktop < 0 || *placement.desktop >= *count)
            continue;
        const int target = newIndex[*placement.desktop];
        if (target != *placement.desktop)
            sent = m_control->moveWindowToDesktop(placement.window, target) && sent;
    }
    sent = m_control->permuteDesktopIdentities(order) && sent;
    QStringList reordered;
    for (int i = 0; i < *count; ++i)
        reordered.append(names.value(order[i]));
    sent = m_control->setDesktopNames(reordered) && sent;
    if (current && *current >= 0 && *current < *count && newIndex[*current] != *current)
        sent = m_control->requestCurrentDesktop(newIndex[*current]) && sent;
    return sent;
}

} // namespace vorlune
