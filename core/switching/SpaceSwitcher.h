#pragma once

#include "core/switching/SwipeEngine.h"
#include "core/switching/HelperWindowEngine.h"
#include "core/switching/SwitchHistory.h"

#include <functional>
#include <memory>
#include <optional>

namespace vorlune {

struct SwitcherSettings {
    bool instantSwitching = false; // the swipe engine goes before the helper windows

    bool operator==(const SwitcherSettings &) const = default;
};

// The one component that changes which desktop a display shows: it resolves the
// target in a fresh snapshot, refuses while the session forbids it, tries its engines
// in order and records every landing per display. Main thread only; each switch ends
// with its completion on the main thread.
class SpaceSwitcher {
public:
    using BlockingReason = std::function<std::optional<SwitchError>()>;

    SpaceSwitcher(std::shared_ptr<SpaceProvider> provider, bool instantSwitching, SwipeConfig swipe,
                  std::shared_ptr<GestureSink> gestureSink, std::shared_ptr<HelperWindowHost> helperWindowHost,
                  SwitchRuntime runtime = {}, BlockingReason blockingReason = {});

    SwitcherSettings settings;
    SwitchHistory history{10};
    // Replaces the engine order completely when present, an empty list included.
    std::optional<QList<std::shared_ptr<SpaceSwitching>>> engineOverride;
    // Why the session forbids a switch now, if it does; the application passes the
    // session check (SessionState::blockingReason).
    BlockingReason blockingReason;
    bool keepHelperWindowsWarm = false;
    // The snapshot the application already holds, kept current by the window
    // manager's events. A switch by key starts from it instead of reading the
    // desktops again, unless it does not know the target or shows it already.
    std::function<std::optional<SpaceSnapshot>()> knownSnapshot;

    SpaceProvider &provider() const { return *m_provider; }
    SwipeEngine &swipe() const { return *m_swipe; }
    HelperWindowEngine &helperWindow() const { return *m_helperWindow; }
    QList<std::shared_ptr<SpaceSwitching>> engines() const;

    void switchToDesktopKey(const QString &desktopKey, SwitchCompletion done, CancelToken cancel = {});
    void switchTo(const Space &space, const DisplayId &display, std::optional<SpaceSnapshot> snapshot,
                  SwitchCompletion done, CancelToken cancel = {});
    // The helper-window engine alone; `whenLanded` runs after it landed and before anything is recorded.
    void switchWithHelperWindow(const QString &desktopKey, std::function<void()> whenLanded, SwitchCompletion done,
                                CancelToken cancel = {});
    // Back to the previous desktop of the display (given, else under the pointer, else the first).
    void switchBack(std::optional<DisplayId> display, SwitchCompletion done, CancelToken cancel = {});

    void recordHistory(const SpaceSnapshot &snapshot);
    // Helper-window upkeep, then the history.
    void observe(const SpaceSnapshot &snapshot);

    static QString landingKey(const SpaceSnapshot &snapshot, const Space &space, const DisplayId &display);

private:
    struct Attempt;
    void tryNextEngine(std::shared_ptr<Attempt> attempt);
    void fail(SwitchCompletion done, SwitchFailure failure) const;
    // The snapshot a switch to that key starts from.
    std::expected<SpaceSnapshot, SpaceKitError> snapshotForSwitch(const QString &desktopKey) const;
    // The desktop a key names, in the snapshot a switch starts from.
    struct Target {
        SpaceSnapshot snapshot;
        SpaceOnDisplay landing;
    };
    std::expected<Target, SwitchFailure> targetForSwitch(const QString &desktopKey) const;

    std::shared_ptr<SpaceProvider> m_provider;
    SwitchRuntime m_runtime;
    std::shared_ptr<SwipeEngine> m_swipe;
    std::shared_ptr<HelperWindowEngine> m_helperWindow;
    // Lets a switch that ends after the switcher is gone skip the recording.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>();
};

} // namespace vorlune
