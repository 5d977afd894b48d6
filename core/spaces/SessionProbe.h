#pragma once

#include <optional>

namespace vorlune {

// The login session as the session manager reports it; a value is absent where
// the answer was missing or not a truth value.
struct SessionInfo {
    std::optional<bool> screenLocked;
    std::optional<bool> onConsole;

    bool operator==(const SessionInfo &) const = default;
};

class SessionProbe {
public:
    virtual ~SessionProbe() = default;
    // Absent when the session manager cannot be asked.
    virtual std::optional<SessionInfo> currentSession() = 0;
};

} // namespace vorlune
