#pragma once

#include "core/spaces/SnapshotParser.h"
#include "core/spaces/SpaceProvider.h"

#include <QHash>

namespace vorlune {

// A provider that answers from one fixed snapshot, never from the window manager.
// Its owner may change every field at any time.
class SnapshotSpaceProvider : public SpaceProvider {
public:
    // With no display given, both answer the snapshot's first display.
    explicit SnapshotSpaceProvider(SpaceSnapshot snapshot,
                                   std::optional<DisplayId> focusDisplay = std::nullopt,
                                   std::optional<DisplayId> cursorDisplay = std::nullopt);
    static std::expected<SnapshotSpaceProvider, SnapshotReadError> fromFixture(const QString &path);

    std::expected<SpaceSnapshot, SpaceKitError> snapshot() override { return current; }
    std::optional<DisplayId> focusDisplay() override { return focus; }
    std::optional<DisplayId> cursorDisplay() override { return cursor; }
    std::optional<QString> displayNameForDisplayUuid(const QString &uuid) override;

    SpaceSnapshot current;
    std::optional<DisplayId> focus;
    std::optional<DisplayId> cursor;
    QHash<QString, QString> names;
};

} // namespace vorlune
