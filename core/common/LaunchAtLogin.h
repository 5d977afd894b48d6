#pragma once

#include <QString>
#include <expected>

namespace vorlune {

// Whether the program starts with the user's session. The answer is asked afresh
// each time: the user can change it outside the program.
class LaunchAtLogin {
public:
    virtual ~LaunchAtLogin() = default;

    virtual bool isOn() const = 0;
    // Why the change could not be made, in words to show ("it is not a regular file").
    virtual std::expected<void, QString> turn(bool on) = 0;
};

} // namespace vorlune
