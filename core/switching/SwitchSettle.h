#pragma once

#include "core/spaces/DisplayId.h"
#include "core/spaces/Space.h"

#include <QList>
#include <functional>
#include <optional>
#include <utility>

namespace vorlune {

class EwmhSupport;

// Where each display of a linked switch ended up, and the window manager probe that
// the verifier shares with it.
class SwitchSettle {
public:
    // The desktop a display shows now, or nothing when that cannot be told.
    using Probe = std::function<std::optional<SpaceId>(const QString &displayUuid)>;

    struct Entry {
        DisplayId display;
        SpaceId expected;
        std::optional<SpaceId> showing;

        bool isSettled() const { return showing && *showing == expected; }
        bool operator==(const Entry &) const = default;
    };

    // The process-wide probe. Replace it only while no switch runs.
    static Probe probe();
    static void setProbe(Probe probe);
    // The probe over the window manager's current-desktop query: nothing for the
    // shared "Main" display, whose answer comes from a snapshot instead.
    static Probe windowManagerProbe(std::function<std::optional<SpaceId>(const QString &displayUuid)> currentSpace);

    // windowManagerProbe over the window manager's gated current-desktop query.
    static Probe windowServerProbe(EwmhSupport &api);

    static QList<Entry> entries(const QList<std::pair<DisplayId, SpaceId>> &expected, const Probe &probe);
    static QList<Entry> unsettled(const QList<Entry> &entries);
};

} // namespace vorlune
