#pragma once

#include "core/spaces/DesktopControl.h"
#include "core/spaces/DesktopCountChange.h"
#include "core/spaces/DesktopIdentityList.h"
#include "core/spaces/WindowServer.h"
#include "platform/x11/Xcb.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <mutex>

struct xcb_connection_t;

namespace vorlune::x11 {

// The window manager's desktops through EWMH. One display, "Main", shared by all
// monitors; each desktop carries a stable identity kept on the root window
// (_VORLUNE_DESKTOP_UUIDS, _VORLUNE_DESKTOP_IDS) and mirrored to a file.
// Thread-safe: XCB serialises requests, the identity update takes a lock.
class X11WindowServer : public WindowServer, public DesktopControl {
public:
    struct Options {
        QByteArray displayName;   // empty: $DISPLAY
        QString identityFilePath; // empty: the data folder's mirror file
    };

    X11WindowServer();
    explicit X11WindowServer(Options options);
    ~X11WindowServer() override;
    X11WindowServer(const X11WindowServer &) = delete;
    X11WindowServer &operator=(const X11WindowServer &) = delete;

    static QString defaultIdentityFilePath();
    // Desktops beyond this count are taken as damage, not as desktops.
    static constexpr quint32 maximumDesktops = DesktopControl::maximumDesktops;

    bool isConnected() const;
    xcb_connection_t *connection() const { return m_connection; }
    quint32 rootWindow() const { return m_root; }

    // The identities of the current desktops, repaired on the root window and in
    // the mirror file when they are out of step; absent without a window manager.
    std::optional<DesktopIdentityList> desktopIdentities();
    // What was wrong with the mirror file at start, for the user to be told.
    const std::optional<storedfile::Problem> &identityFileProblem() const { return m_identityFileProblem; }

    // --- WindowServer ---
    bool hasCall(WindowServerCall call) override;
    quint32 connectionId() override;
    std::optional<QVariant> desktopsByDisplay() override;
    quint64 currentSpaceOnDisplay(const QString &displayUuid) override;
    bool isDisplayAnimating(const QString &) override { return false; }
    std::optional<QString> activeDisplayIdentifier() override;
    qint32 spaceType(quint64 space) override;
    std::optional<QVariantList> spacesForWindows(quint32 mask, const QList<quint32> &windows) override;
    void addWindowsToSpaces(const QList<quint32> &windows, const QList<quint64> &spaces) override;
    void removeWindowsFromSpaces(const QList<quint32> &windows, const QList<quint64> &spaces) override;
    std::optional<QList<WindowInfo>> windowList(WindowListOption option) override;
    std::optional<RunningAppInfo> runningApplication(qint64 pid) override;
    std::optional<WindowInfo> focusedWindow() override;

    // The names pagers show, exactly desktopCount() of them, empty where none is stored.
    QStringList desktopNames();
    // The names as stored on the root window; absent when there is no such property.
    std::optional<QStringList> storedDesktopNames();
    // Replaces the names; no names deletes the property. Only the desktop names'
    // one writer (X11DesktopNames) calls it.
    bool setDesktopNames(const QStringList &names);

    // --- DesktopControl ---
    std::optional<int> desktopCount() override;
    std::optional<int> currentDesktop() override;
    bool requestDesktopCount(int count) override;
    bool requestCurrentDesktop(int index) override;
    QList<WindowPlacement> windowPlacements() override;
    bool moveWindowToDesktop(quint32 window, std::optional<int> desktop) override;
    bool permuteDesktopIdentities(const QList<int> &order) override;

    // Window layers given to EWMH window types.
    static constexpr qint64 desktopLayer = -1000;
    static constexpr qint64 floatingLayer = 3;
    static constexpr qint64 dockLayer = 25;

    static constexpr quint32 allDesktops = 0xFFFFFFFFu;
    // How old the windows' places may grow before a reading takes them again.
    static constexpr qint64 placesRefreshMs = 1000;
    // How long after its last step a change of the count is over.
    static constexpr qint64 countChangeSettleMs = 2000;

private:
    struct DesktopState {
        quint32 count = 0;
        std::optional<quint32> current;
        DesktopIdentityList identities;
    };
    struct Atoms;

    std::optional<DesktopState> readDesktopState();
    // Takes `placesNow` as the windows' places, or reads them when the last are too
    // old; guarded by m_identityLock.
    void keepWindowPlaces(std::optional<WindowPlaces> placesNow, quint32 count, std::optional<quint32> current);
    // One CARDINAL the window manager keeps on the root window; none when disconnected.
    std::optional<quint32> rootCardinal(quint32 Atoms::*property);
    // Those of `windows` shown now (mapped, not minimised, on the desktop `current`
    // or on all), in the same order.
    QList<quint32> shownOf(const QList<quint32> &windows, std::optional<quint32> current);
    // How much of a window to read: all of it, or only whose it is and whether it is shown.
    enum class WindowRead { whole, owner };
    // `windows` read, in the same order, less those `option` leaves out.
    QList<WindowInfo> readWindows(const QList<quint32> &windows, WindowListOption option,
                                  std::optional<quint32> current, WindowRead read = WindowRead::whole);
    bool hasWindowManager(std::initializer_list<quint32> needed);
    void writeIdentities(const DesktopIdentityList &list);
    // Where the windows are, when the number of desktops is still `count` once read.
    std::optional<WindowPlaces> readWindowPlaces(quint32 count, std::optional<quint32> current);
    void setWindowDesktop(quint32 window, quint32 desktop);
    bool sendRootMessage(quint32 window, quint32 type, std::initializer_list<quint32> data);
    void discardQueuedEvents();

    Options m_options;
    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
    std::unique_ptr<Atoms> m_atoms;
    std::mutex m_identityLock;
    std::optional<DesktopIdentityList> m_mirror; // the file's content as last read or written
    std::optional<storedfile::Problem> m_identityFileProblem;
    bool m_mayWriteIdentityFile = true; // false: a link or unreadable file is left as it is
    // Where the windows were at a recent reading, to tell which desktop the window
    // manager took out or put in when its count changes; guarded by m_identityLock.
    std::optional<WindowPlaces> m_places;
    QElapsedTimer m_placesAge;
    std::optional<int> m_requestedCount; // a count Vorlune asked for: its own change, nothing to infer
    // Desktops the window manager is taking out, maybe in steps: the windows'
    // places and the identities before its first step; guarded by m_identityLock.
    struct CountChange {
        WindowPlaces places;
        QList<DesktopIdentity> identities;
        int lastCount = 0;
        QElapsedTimer sinceLastStep;

        // Whether `count` is this change again or a further step of it.
        bool goesOnWith(int count) const { return count <= lastCount; }
    };
    std::optional<CountChange> m_countChange;
    // The root's identity lists at the last reading that kept them as they were,
    // with the identities they gave; guarded by m_identityLock.
    struct SettledLists {
        quint32 count = 0;
        std::optional<xcb::Property> uuids;
        std::optional<xcb::Property> ids;
        std::optional<DesktopIdentityList> mirror;
        DesktopIdentityList identities;
    };
    std::optional<SettledLists> m_settledLists;
};

} // namespace vorlune::x11
