/*
 * Keeps the process-wide probe that tells which desktop a display shows, and uses a given probe to
 * compare displays with the desktops expected on them. Raw queries are wrapped by
 * windowManagerProbe(), which turns unusable answers into nothing.
 */
#include "core/switching/SwitchSettle.h"

#include "core/spaces/EwmhSupport.h"

#include <mutex>

namespace vorlune {

namespace {

std::mutex probeMutex;

// Callers must hold probeMutex while they use the returned reference.
SwitchSettle::Probe &storedProbe()
{
    // Until the platform layer installs its query, no display can be asked directly.
    static SwitchSettle::Probe probe = SwitchSettle::windowManagerProbe({});
    return probe;
}

} // namespace

// Returns a copy, so the caller runs the probe after the lock is released and a slow query does
// not block setProbe().
SwitchSettle::Probe SwitchSettle::probe()
{
    std::lock_guard lock(probeMutex);
    return storedProbe();
}

void SwitchSettle::setProbe(Probe probe)
{
    std::lock_guard lock(probeMutex);
    storedProbe() = std::move(probe);
}

SwitchSettle::Probe SwitchSettle::windowManagerProbe(
    std::function<std::optional<SpaceId>(const QString &displayUuid)> currentSpace)
{
    return [currentSpace = std::move(currentSpace)](const QString &uuid) -> std::optional<SpaceId> {
        if (uuid == DisplayId::mainUuid || !currentSpace)
            return std::nullopt;
        const auto space = currentSpace(uuid);
        // An id of 0 counts as no answer, which makes the verifier fall back to a snapshot.
        if (!space || space->raw == 0)
            return std::nullopt;
        return space;
    };
}

SwitchSettle::Probe SwitchSettle::windowServerProbe(EwmhSupport &api)
{
    return windowManagerProbe([&api](const QString &uuid) -> std::optional<SpaceId> {
        const auto space = api.currentSpaceOnDisplay(uuid);
        return space ? std::optional<SpaceId>(SpaceId{*space}) : std::nullopt;
    });
}

QList<SwitchSettle::Entry> SwitchSettle::entries(const QList<std::pair<DisplayId, SpaceId>> &expected,
                                                 const Probe &probe)
{
    QList<Entry> result;
    result.reserve(expected.size());
    // Without a probe or an answer, showing stays empty and the entry counts as unsettled.
    for (const auto &[display, space] : expected)
        result.append(Entry{display, space, probe ? probe(display.uuid) : std::nullopt});
    return result;
}

QList<SwitchSettle::Entry> SwitchSettle::unsettled(const QList<Entry> &entries)
{
    QList<Entry> result;
    for (const Entry &entry : entries) {
        if (!entry.isSettled())
            result.append(entry);
    }
    return result;
}

} // namespace vorlune
