#pragma once

#include "core/spaces/SpaceKitError.h"
#include "core/spaces/WindowServer.h"

#include <expected>
#include <mutex>

namespace vorlune {

struct SymbolPresence {
    QString name;
    bool present = false;
    bool required = false;

    bool operator==(const SymbolPresence &) const = default;
};

// The only caller of the window manager's desktop functions. Every wrapper checks
// its own function and the availability flag first and gives an empty answer
// (absent, empty list, false, nothing done) when either is missing; only reading
// the desktops fails with an error. Safe to call from any thread.
class PrivateApi {
public:
    explicit PrivateApi(WindowServer &server) : m_server(server) {}
    PrivateApi(const PrivateApi &) = delete;
    PrivateApi &operator=(const PrivateApi &) = delete;

    static constexpr quint32 allSpacesMask = 7;

    // Computed once, on first use; never changes afterwards.
    bool isAvailable() const;

    std::expected<QVariantList, SpaceKitError> copyManagedDisplaySpaces();
    std::expected<quint32, SpaceKitError> connectionId();
    std::optional<quint64> currentSpaceOnDisplay(const QString &displayUuid);
    bool isDisplayAnimating(const QString &displayUuid);
    std::optional<QString> activeMenuBarDisplayIdentifier();
    std::optional<qint64> spaceType(quint64 space);
    QList<quint64> copySpacesForWindows(const QList<quint32> &windows, quint32 mask);
    QList<quint64> spacesForWindows(const QList<quint32> &windows, quint32 mask)
    {
        return copySpacesForWindows(windows, mask);
    }
    void addWindowsToSpaces(const QList<quint32> &windows, const QList<quint64> &spaces);
    void removeWindowsFromSpaces(const QList<quint32> &windows, const QList<quint64> &spaces);

    bool canManageSpaces();
    std::optional<quint64> createSpace(qint32 level);
    void destroySpace(quint64 space);
    void showSpaces(const QList<quint64> &spaces);
    void hideSpaces(const QList<quint64> &spaces);

    // Two required entries, then the seventeen others, each looked up now.
    QList<SymbolPresence> symbolReport();

    WindowServer &server() const { return m_server; }

private:
    bool gate(WindowServerFunction function);
    bool spaceGate();

    WindowServer &m_server;
    mutable std::once_flag m_once;
    mutable bool m_available = false;
};

} // namespace vorlune
