#pragma once

#include "core/spaces/SpaceProvider.h"

#include <functional>
#include <mutex>

namespace vorlune::fake {

// A provider over one snapshot that tests change while a switch runs on another
// thread: moving a display, failing reads, counting them.
class ScriptedSpaceProvider final : public SpaceProvider {
public:
    explicit ScriptedSpaceProvider(SpaceSnapshot snapshot);

    std::expected<SpaceSnapshot, SpaceKitError> snapshot() override;
    std::optional<DisplayId> focusDisplay() override;
    std::optional<DisplayId> cursorDisplay() override;
    std::optional<QString> displayNameForDisplayUuid(const QString &uuid) override;

    SpaceSnapshot current() const;
    void setSnapshot(SpaceSnapshot snapshot);
    // Makes the display show the Space; false when the display or Space is unknown.
    bool show(const QString &displayUuid, SpaceId space);
    // Moves the display by `steps` positions, staying within its list.
    void step(const QString &displayUuid, int steps);
    void setFailing(bool failing);
    void setCursorDisplay(std::optional<DisplayId> display);
    int snapshotReads() const;
    // Runs before each read answers, on the reading thread.
    void setBeforeRead(std::function<void(int readNumber)> hook);

private:
    mutable std::mutex m_mutex;
    SpaceSnapshot m_snapshot;
    std::optional<DisplayId> m_cursor;
    bool m_failing = false;
    int m_reads = 0;
    std::function<void(int)> m_beforeRead;
};

// A snapshot with the given displays, each with `count` user desktops whose ids are
// display number × 100 + position + 1 and whose UUIDs are "<display>-<position>".
SpaceSnapshot makeSnapshot(const QStringList &displays, int count, int currentIndex = 0);

} // namespace vorlune::fake
