#pragma once

#include "core/spaces/Space.h"
#include "core/spaces/WindowSource.h"

#include <QHash>
#include <optional>
#include <unordered_map>

namespace vorlune {

struct WindowOwner {
    qint32 pid = 0;
    QString name;

    bool operator==(const WindowOwner &) const = default;
};

// Which application windows are on which desktop, front to back.
namespace WindowIndex {

inline constexpr double minimumPreviewWidth = 120;
inline constexpr double minimumPreviewHeight = 80;

// Only desktops that received a window are keys. A window on every desktop, or on
// several desktops of interest, is in no list.
std::unordered_map<SpaceId, QList<DesktopWindow>> windowsBySpace(WindowSource &source, const QList<SpaceId> &spaces,
                                                                 std::optional<qint32> excludingPid = std::nullopt);
// Owners by process; windows that name no process, by their owner's name.
QList<WindowOwner> owners(const QList<DesktopWindow> &windows);

// The application windows, of any size, on each of `spaces` alone, by number; a
// space without one is absent. None when the window list cannot be read.
std::optional<std::unordered_map<SpaceId, QList<quint32>>>
windowNumbersBySpace(WindowSource &source, const QList<SpaceId> &spaces, std::optional<qint32> excludingPid = std::nullopt);
// How many of them there are.
std::optional<std::unordered_map<SpaceId, int>> windowCountsBySpace(WindowSource &source, const QList<SpaceId> &spaces,
                                                                    std::optional<qint32> excludingPid = std::nullopt);

} // namespace WindowIndex

} // namespace vorlune
