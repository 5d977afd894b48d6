#pragma once

#include "core/switching/HelperWindowHost.h"
#include "core/switching/SpaceSwitching.h"
#include "core/switching/SwitchVerifier.h"

#include <map>
#include <set>
#include <memory>

namespace vorlune {

// The default engine: one tiny helper window bound to each desktop; activating the
// target's window brings its desktop forward. A full-screen desktop is reached by
// activating its owner. Main thread only, except the verification's waits.
class HelperWindowEngine final : public SpaceSwitching {
public:
    HelperWindowEngine(std::shared_ptr<SpaceProvider> provider, std::shared_ptr<HelperWindowHost> host,
                       SwitchRuntime runtime = {});
    ~HelperWindowEngine() override;

    EngineKind kind() const override { return EngineKind::helperWindow; }

    // Only its poll interval is used by a switch.
    SwitchVerifier::Config verify;
    bool handsFocusBack = true;

    void switchTo(const Space &space, const DisplayId &display, const SpaceSnapshot &snapshot,
                  SwitchCompletion done, CancelToken cancel = {}) override;
    std::expected<EngineKind, SwitchError> present(const Space &space, const DisplayId &display,
                                                   const SpaceSnapshot &snapshot);
    void finishSwitch(const Space &space, const DisplayId &display, EngineKind presentedWith, double startedAt,
                      SwitchCompletion done, CancelToken cancel = {});

    void pruneWindows(const SpaceSnapshot &snapshot);
    void warmWindows(const SpaceSnapshot &snapshot);
    qint64 helperWindow(SpaceId space, const DisplayId &display);
    void pin(qint64 window, SpaceId space);
    void repinIfNeeded(qint64 window, SpaceId space);
    void handFocusBack(const QString &displayUuid);
    void closeAllWindows();
    int helperWindowCount() const { return int(m_windows.size()); }
    std::optional<qint64> windowForSpace(SpaceId space) const;

    static std::optional<quint32> windowId(qint64 window);
    static bool windowCentreIsOnDisplayFrame(const QRectF &bounds, const QRectF &frame, double primaryScreenHeight);

private:
    qint64 makeWindow(SpaceId space, const DisplayId &display);
    bool isExactlyOn(qint64 window, SpaceId space);
    // True, once, when the desktops differ from those whose windows were last checked.
    bool layoutChanged(const QList<SpaceOnDisplay> &spaces);

    std::shared_ptr<SpaceProvider> m_provider;
    std::shared_ptr<HelperWindowHost> m_host;
    SwitchRuntime m_runtime;
    std::map<quint64, qint64> m_windows; // Space id → helper window
    // Spaces whose window was last seen on that space alone: a switch there
    // activates it without reading its placement again.
    std::set<quint64> m_placed;
    QList<quint64> m_checkedLayout;
    // Lets a verification that ends after the engine is gone skip the hand-back.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>();
};

} // namespace vorlune
