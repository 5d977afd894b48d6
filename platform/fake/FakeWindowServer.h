#pragma once

#include "core/spaces/DesktopControl.h"
#include "core/spaces/Space.h"
#include "core/spaces/WindowServer.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <mutex>

namespace vorlune::fake {

struct FakeSpace {
    quint64 id = 0;
    QString uuid;
    SpaceKind kind = SpaceKind::user;
};

struct FakeDisplay {
    QString uuid;
    QList<FakeSpace> spaces;
    quint64 current = 0;
    QStringList names;       // desktop names, as the window manager keeps them
    int animatingPolls = 0;  // answers "animating" this many more times

    int indexOfSpace(quint64 id) const;
};

struct FakeWindow {
    quint32 number = 0;
    qint64 pid = 0;
    QString ownerName;
    QString title;
    QRectF bounds{0, 0, 400, 300};
    qint64 layer = 0;
    std::optional<double> alpha;
    QList<quint64> spaces;        // the desktops it is on
    bool onScreen = true;
    bool desktopElement = false;  // the desktop background and its icons

    static FakeWindow on(QList<quint64> spaces, qint64 pid = 1, QString ownerName = {},
                         QRectF bounds = QRectF(0, 0, 400, 300), qint64 layer = 0, quint32 number = 0)
    {
        FakeWindow window;
        window.spaces = std::move(spaces);
        window.pid = pid;
        window.ownerName = std::move(ownerName);
        window.bounds = bounds;
        window.layer = layer;
        window.number = number;
        return window;
    }
};

// An in-memory window manager with several displays, each with its own desktops
// (user, full-screen with owners, system), windows on them, a current desktop per
// display that tests switch, animations, missing functions and failures. Tests
// change the public fields while no other thread is calling it.
class FakeWindowServer : public WindowServer, public DesktopControl {
public:
    enum class Failure { none, nothingAnswered, notAList, malformedDisplay };

    FakeWindowServer() = default;
    // One shared display "Main" with `count` user desktops numbered 1..count.
    static std::unique_ptr<FakeWindowServer> withDesktops(int count);
    // Two displays with desktops of their own: A (ids 1..countA) and B (ids 101..).
    static std::unique_ptr<FakeWindowServer> withTwoDisplays(int countA, int countB);

    static inline const QString displayA = QStringLiteral("37D8832A-2D66-02CA-B9F7-8F30A301B230");
    static inline const QString displayB = QStringLiteral("9C1F4E2B-5A77-4D0E-8B21-3E6F0C9D1A44");
    // UUID of a desktop made by the fake: deterministic from its id.
    static QString spaceUuid(quint64 id);

    // --- scripting ---
    QList<FakeDisplay> displays;
    QList<FakeWindow> windows; // front to back
    QHash<qint64, RunningAppInfo> apps;
    QSet<WindowServerCall> missing;
    Failure failure = Failure::none;
    std::optional<QString> activeDisplayUuid;
    int animationPollsPerSwitch = 0; // a current-desktop change animates this long
    bool controlFails = false;       // desktop requests are refused
    int controlledDisplay = 0;       // the display DesktopControl works on

    FakeDisplay *display(const QString &uuid);
    // Adds a desktop at the end of a display; a full-screen one gets a window of
    // `ownerPid` placed on it.
    quint64 addSpace(const QString &displayUuid, SpaceKind kind = SpaceKind::user,
                     std::optional<qint64> ownerPid = std::nullopt);
    quint32 addWindow(FakeWindow window); // number 0 picks a new one; placed frontmost
    bool setCurrentSpace(const QString &displayUuid, quint64 space);
    bool setCurrentIndex(const QString &displayUuid, int index);
    std::function<void()> onCurrentChanged;
    // The window with the input focus, by number; none: no window has it.
    std::optional<quint32> focused;

    // --- what was asked ---
    int windowListReads = 0;
    int focusReads = 0;
    int spaceQueries = 0;
    int snapshotReads = 0;
    QList<QList<int>> identityPermutations;

    // --- WindowServer ---
    bool hasCall(WindowServerCall call) override;
    quint32 connectionId() override { return 1; }
    std::optional<QVariant> desktopsByDisplay() override;
    quint64 currentSpaceOnDisplay(const QString &displayUuid) override;
    bool isDisplayAnimating(const QString &displayUuid) override;
    std::optional<QString> activeDisplayIdentifier() override;
    qint32 spaceType(quint64 space) override;
    std::optional<QVariantList> spacesForWindows(quint32 mask, const QList<quint32> &windows) override;
    void addWindowsToSpaces(const QList<quint32> &windows, const QList<quint64> &spaces) override;
    void removeWindowsFromSpaces(const QList<quint32> &windows, const QList<quint64> &spaces) override;
    std::optional<QList<WindowInfo>> windowList(WindowListOption option) override;
    std::optional<RunningAppInfo> runningApplication(qint64 pid) override;
    std::optional<WindowInfo> focusedWindow() override;

    // The controlled display's desktop names, padded to its count.
    QStringList desktopNames();
    bool setDesktopNames(const QStringList &names);

    // --- DesktopControl (on the controlled display) ---
    std::optional<int> desktopCount() override;
    std::optional<int> currentDesktop() override;
    bool requestDesktopCount(int count) override;
    bool requestCurrentDesktop(int index) override;
    QList<WindowPlacement> windowPlacements() override;
    bool moveWindowToDesktop(quint32 window, std::optional<int> desktop) override;
    bool permuteDesktopIdentities(const QList<int> &order) override;

private:
    FakeWindow *window(quint32 number);
    FakeDisplay *controlled();
    FakeDisplay *displayOfSpace(quint64 space);
    quint64 newSpaceId();
    void changeCurrent(FakeDisplay &display, quint64 space);

    std::recursive_mutex m_mutex;
    quint64 m_nextSpaceId = 1000;
    quint32 m_nextWindow = 0x400001;
};

} // namespace vorlune::fake
