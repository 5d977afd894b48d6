#pragma once

#include "core/spaces/SessionProbe.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

namespace vorlune::x11 {

// The login session as logind reports it: LockedHint is the locked screen,
// Active false means another session has the console.
//
// The state is kept from logind's signals (the session's PropertiesChanged, Lock
// and Unlock), after one read that does not wait, so asking costs no round trip:
// a slow or absent logind never holds up a switch. Until logind has answered, and
// while it is gone, the session is unknown.
class LogindSessionProbe : public QObject, public SessionProbe {
    Q_OBJECT
public:
    explicit LogindSessionProbe(QDBusConnection bus = QDBusConnection::systemBus(), QObject *parent = nullptr);

    std::optional<SessionInfo> currentSession() override { return m_session; }

    // The object path logind gives a session id, as its bus library escapes it.
    static QString sessionPathFor(const QString &id);

    static inline const QString service = QStringLiteral("org.freedesktop.login1");
    // logind resolves "auto" to the caller's session, or to the user's display session.
    static inline const QString autoSessionPath = QStringLiteral("/org/freedesktop/login1/session/auto");
    static inline const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");

private slots:
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);
    void locked();
    void unlocked();

private:
    // Asks for the session's properties without waiting; the answer updates the state.
    void read(const QString &path);
    void take(const QVariantMap &properties);
    // Follows the signals of the session at `path`, logind's own path for it.
    void follow(const QString &path);

    QDBusConnection m_bus;
    QString m_path; // the session's own path, once known
    std::optional<SessionInfo> m_session;
};

} // namespace vorlune::x11
