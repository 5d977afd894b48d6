#pragma once

#include "core/common/LaunchAtLogin.h"

#include <optional>

namespace vorlune::fake {

// Launch at login as a flag; a test sets `refusal` to make every change fail with it.
class FakeLaunchAtLogin : public LaunchAtLogin {
public:
    bool on = false;
    std::optional<QString> refusal;
    int turns = 0;

    bool isOn() const override { return on; }
    std::expected<void, QString> turn(bool value) override
    {
        ++turns;
        if (refusal)
            return std::unexpected(*refusal);
        on = value;
        return {};
    }
};

} // namespace vorlune::fake
