#pragma once

#include "core/spaces/SessionProbe.h"

#include <QDBusConnection>

namespace vorlune::x11 {

// The login session as logind reports it: LockedHint is the locked screen,
// Active false means another session has the console.
class LogindSessionProbe : public SessionProbe {
public:
    explicit LogindSessionProbe(QDBusConnection bus = QDBusConnection::systemBus(), int timeoutMs = 500);

    std::optional<SessionInfo> currentSession() override;

    static inline const QString service = QStringLiteral("org.freedesktop.login1");
    // logind resolves "auto" to the caller's session, or to the user's display session.
    static inline const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/auto");
    static inline const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");

private:
    QDBusConnection m_bus;
    int m_timeoutMs;
};

} // namespace vorlune::x11
