#pragma once

#include "Vorlune/input/HotkeyManager.h"
#include "core/common/KeyCombination.h"

#include <QMetaObject>
#include <QString>
#include <functional>
#include <optional>

namespace vorlune {
class KeyGrabber;
}

namespace vorlune::app {

// The keyboard's desktop-overview key (XF86LaunchA) as a Board trigger. It is
// taken only without modifiers (Caps Lock and Num Lock aside), so Shift, Control,
// Alt or Super with it still reach the focused program; a held key's repeats do
// nothing. A key another program holds, or a keyboard without it, is reported
// through `onProblem`.
class OverviewKey : public HotkeyManager::OverviewKeyTap {
public:
    OverviewKey(KeyGrabber *grabber, std::function<void()> action,
                std::function<void(const std::optional<QString> &)> onProblem = {});
    ~OverviewKey() override;

    void start() override;
    void stop() override;
    bool hasEventTap() const override { return m_grabbed; }

    static constexpr quint32 keysym = 0x1008FF4A; // XF86XK_LaunchA
    static KeyCombination combination() { return {keysym, 0}; }
    // How the key is named to the user.
    static QString name() { return QStringLiteral("overview key (XF86LaunchA)"); }

private:
    void report(const std::optional<QString> &problem);

    KeyGrabber *m_grabber;
    std::function<void()> m_action;
    std::function<void(const std::optional<QString> &)> m_onProblem;
    QMetaObject::Connection m_pressed;
    bool m_grabbed = false;
};

} // namespace vorlune::app
