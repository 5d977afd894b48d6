#pragma once

#include "core/spaces/SpaceKitError.h"
#include "core/spaces/WindowServer.h"

#include <expected>
#include <mutex>

namespace vorlune {

struct CallPresence {
    QString name;
    bool present = false;
    bool required = false;

    bool operator==(const CallPresence &) const = default;
};

// The only caller of the window manager's desktop functions: it checks that the
// window manager publishes the EWMH desktop properties before asking for them.
// Every wrapper checks its own call and whether the desktops are published
// first and gives an empty answer (absent, empty list, false, nothing done) when
// either is missing; only reading the desktops fails with an error. Safe to call
// from any thread.
class EwmhSupport {
public:
    explicit EwmhSupport(WindowServer &server) : m_server(server) {}
    EwmhSupport(const EwmhSupport &) = delete;
    EwmhSupport &operator=(const EwmhSupport &) = delete;

    static constexpr quint32 allSpacesMask = 7;

    // Whether the X server answers and its window manager publishes the desktops
    // (_NET_NUMBER_OF_DESKTOPS, _NET_CURRENT_DESKTOP). Computed once, on first use;
    // never changes afterwards.
    bool publishesDesktops() const;

    std::expected<QVariantList, SpaceKitError> desktopsByDisplay();
    std::expected<quint32, SpaceKitError> connectionId();
    std::optional<quint64> currentSpaceOnDisplay(const QString &displayUuid);
    bool isDisplayAnimating(const QString &displayUuid);
    std::optional<QString> activeDisplayIdentifier();
    std::optional<qint64> spaceType(quint64 space);
    QList<quint64> spacesForWindows(const QList<quint32> &windows, quint32 mask);
    void addWindowsToSpaces(const QList<quint32> &windows, const QList<quint64> &spaces);
    void removeWindowsFromSpaces(const QList<quint32> &windows, const QList<quint64> &spaces);

    // The two required calls, then the seven others, each looked up now.
    QList<CallPresence> callReport();

    WindowServer &server() const { return m_server; }

private:
    // The window manager answers `call` and publishes the desktops.
    bool supports(WindowServerCall call);

    WindowServer &m_server;
    mutable std::once_flag m_once;
    mutable bool m_available = false;
};

} // namespace vorlune
