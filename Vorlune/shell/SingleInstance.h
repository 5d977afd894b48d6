#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <expected>
#include <map>
#include <memory>

class QSocketNotifier;

namespace vorlune::app {

// One Vorlune per user and X session. The first instance holds a lock and listens;
// a later one asks it to reopen and leaves.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name` tells sessions apart; by default the user and the X display.
    explicit SingleInstance(QString name = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True for the instance that runs; false for one that handed over (it has
    // asked the running one to reopen and should quit) or that cannot run.
    bool claim();
    // Why claim() failed when it did not hand over: something else stands at the
    // lock's or the hand-over socket's path, or the running instance could not be
    // reached; empty otherwise.
    const QString &problem() const { return m_problem; }
    // Stops listening, removes the hand-over socket and lets the lock go, so the
    // next start runs at once; the end of the run, or of the instance, does it.
    void release();
    // Removes the hand-over socket, from any thread, for an end that cannot wait
    // for the main thread: the next start runs at once, the lock going with the process.
    void removeSocket() const;

signals:
    void reopenRequested();

private:
    struct Caller {
        std::unique_ptr<QSocketNotifier> readable;
        QByteArray heard;
    };

    // Asks the running instance to reopen; why it could not be reached otherwise.
    std::expected<void, QString> tellRunningInstance();
    bool listen();
    void accept();
    void hear(int socket);
    void hangUp(int socket);

    QString m_name;
    QString m_problem;
    // The lock file, held with flock(): the kernel lets it go when the process ends,
    // however it ends, so no lock is ever left stale.
    int m_lock = -1;
    // A Unix socket of its own (Qt's local sockets would load Qt Network and the
    // libraries behind it at every start, for this one message).
    int m_server = -1;
    QByteArray m_socketPath;
    std::unique_ptr<QSocketNotifier> m_accepting;
    std::map<int, Caller> m_callers;
};

} // namespace vorlune::app
