#include "Vorlune/shell/SingleInstance.h"

#include "core/common/StoredFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <unistd.h>

namespace vorlune::app {

namespace {

const QByteArray reopenMessage = QByteArrayLiteral("reopen\n");

QString defaultName()
{
    QString display = qEnvironmentVariable("DISPLAY");
    display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.]")), QStringLiteral("_"));
    return QStringLiteral("vorlune-%1-%2").arg(::getuid()).arg(display);
}

QString lockPath(const QString &name)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + u'/' + name + QStringLiteral(".lock");
}

} // namespace

SingleInstance::SingleInstance(QString name, QObject *parent)
    : QObject(parent), m_name(name.isEmpty() ? defaultName() : std::move(name))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    // The lock is read to see whether its holder still runs: a pipe there would
    // hold this start up for good, a link would lock a file elsewhere.
    const QString path = lockPath(m_name);
    if (const storedfile::Failure refusal = storedfile::refusal(path); !refusal.isEmpty()) {
        m_problem = QStringLiteral("Vorlune cannot start: its lock %1 cannot be used (%2). Remove it and start "
                                   "Vorlune again.")
                        .arg(path, refusal);
        return false;
    }
    m_lock = std::make_unique<QLockFile>(path);
    m_lock->setStaleLockTime(0); // a lock of a process that is gone is stale at once
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        tellRunningInstance();
        return false;
    }

    // The lock is ours, so a leftover socket belongs to a process that died.
    QLocalServer::removeServer(m_name);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->listen(m_name);
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->canReadLine() && socket->readLine() == reopenMessage)
                    emit reopenRequested();
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

bool SingleInstance::tellRunningInstance()
{
    // The running instance may still be starting: try for a second.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1000) {
        QLocalSocket socket;
        socket.connectToServer(m_name);
        if (socket.waitForConnected(100)) {
            socket.write(reopenMessage);
            socket.waitForBytesWritten(200);
            socket.waitForDisconnected(200);
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

} // namespace vorlune::app
