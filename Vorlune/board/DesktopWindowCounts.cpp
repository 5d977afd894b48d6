/*
 * Answers how many windows a desktop holds from one reading shared by the questions of an event
 * loop turn. countFor() reads when m_fresh is off; read() turns it on, lets a zero timer turn it
 * off again, and files the counts under each desktop's space key.
 */
#include "Vorlune/board/DesktopWindowCounts.h"

#include "Vorlune/state/AppState.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/spaces/ServerWindowSource.h"
#include "core/spaces/WindowIndex.h"

#include <QCoreApplication>
#include <QTimer>

namespace vorlune::app {

DesktopWindowCounts::DesktopWindowCounts(AppState &state, QObject *parent) : QObject(parent), m_state(state) {}

std::optional<int> DesktopWindowCounts::countFor(const QString &spaceKey)
{
    if (!m_fresh)
        read();
    if (!m_counts)
        return std::nullopt;
    return m_counts->value(spaceKey, 0);
}

void DesktopWindowCounts::read()
{
    // Set before the outcome is known, so a failed read is not repeated within the turn either.
    m_fresh = true;
    // Windows come and go between turns: the next turn reads again.
    QTimer::singleShot(0, this, [this] { m_fresh = false; });
    const QList<Desktop> desktops = m_state.catalog().allDesktops();
    QList<SpaceId> spaces;
    for (const Desktop &desktop : desktops)
        spaces.append(desktop.space.id);
    ServerWindowSource source(m_state.privateApi());
    const auto counts =
        WindowIndex::windowCountsBySpace(source, spaces, qint32(QCoreApplication::applicationPid()));
    if (!counts) {
        // Dropping the old counts makes countFor() answer none instead of numbers from an earlier
        // turn.
        m_counts.reset();
        return;
    }
    QHash<QString, int> bySpaceKey;
    for (const Desktop &desktop : desktops) {
        const auto found = counts->find(desktop.space.id);
        bySpaceKey.insert(desktop.spaceKey, found == counts->end() ? 0 : found->second);
    }
    m_counts = std::move(bySpaceKey);
}

} // namespace vorlune::app
