#pragma once

#include "core/common/Clock.h"
#include "core/spaces/DisplayHelpers.h"
#include "core/spaces/EwmhSupport.h"
#include "core/spaces/SpaceProvider.h"

#include <QDateTime>
#include <atomic>
#include <functional>
#include <mutex>

namespace vorlune {

// The provider the running application uses: every request reads the window
// manager. It remembers whether the last snapshot was the shared "Main" display,
// and then answers "Main" for the pointer's and the focus display.
class LiveSpaceProvider : public SpaceProvider {
public:
    LiveSpaceProvider(EwmhSupport &api, DisplayHelpers &displays, bool resolvesFullscreenOwners = true);

    std::expected<SpaceSnapshot, SpaceKitError> snapshot() override;
    std::optional<DisplayId> focusDisplay() override;
    std::optional<DisplayId> cursorDisplay() override;
    std::optional<QString> displayNameForDisplayUuid(const QString &uuid) override;

    SpaceSnapshot attachingFullscreenOwners(const SpaceSnapshot &snapshot);
    bool sharedMain() const;

    std::atomic<bool> resolvesFullscreenOwners;
    std::shared_ptr<Clock> clock = Clock::system();

private:
    EwmhSupport &m_api;
    DisplayHelpers &m_displays;
    mutable std::mutex m_lock;
    bool m_sharedMain = false;
};

} // namespace vorlune
