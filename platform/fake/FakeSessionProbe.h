#pragma once

#include "core/spaces/SessionProbe.h"

namespace vorlune::fake {

// A login session that tests lock, move off the console or make unreadable.
class FakeSessionProbe : public SessionProbe {
public:
    std::optional<SessionInfo> session = SessionInfo{false, true};

    std::optional<SessionInfo> currentSession() override { return session; }
};

} // namespace vorlune::fake
