#pragma once

#include "core/spaces/DesktopControl.h"
#include "core/spaces/DisplayId.h"

#include <QRectF>
#include <QString>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace vorlune {
class OverviewDriving;
} // namespace vorlune

namespace vorlune::app {

// Adds a desktop on one display the way a user would: opens the desktop overview,
// presses its add button for that display, closes the overview and gives the
// window manager a moment to follow. It does not find out which desktop was
// added; its callers compare the desktops before and after.
class DesktopCreator {
public:
    // Why no desktop was added; description() is the sentence shown to the user.
    class Failure {
    public:
        enum class Kind { accessibility, atCap, buttonMissing };

        static Failure accessibility() { return Failure(Kind::accessibility, 0); }
        // The display already has `count` user desktops, the window manager's cap or more.
        static Failure atCap(int count) { return Failure(Kind::atCap, count); }
        static Failure buttonMissing() { return Failure(Kind::buttonMissing, 0); }

        Kind kind() const { return m_kind; }
        QString description() const;

        bool operator==(const Failure &) const = default;

    private:
        Failure(Kind kind, int count) : m_kind(kind), m_count(count) {}

        Kind m_kind;
        int m_count;
    };

    using Result = std::expected<void, Failure>;

    // The window manager's own cap, in user desktops of one display; full-screen
    // and system desktops do not count.
    static constexpr int cap = DesktopControl::maximumDesktops;

    // `existingCount`: the user desktops the display has now. `done` runs exactly once: at once for a
    // refusal (no permission, at the cap), otherwise after the settle pause, with
    // the overview closed again either way.
    static void addDesktop(std::shared_ptr<OverviewDriving> driver, int existingCount, const DisplayId &display,
                           std::function<void(const Result &)> done);
};

} // namespace vorlune::app
