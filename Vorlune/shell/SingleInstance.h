#pragma once

#include <QLockFile>
#include <QObject>
#include <memory>

class QLocalServer;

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
    // asked the running one to reopen and should quit).
    bool claim();
    // Why claim() failed when no running instance holds the lock (something else
    // stands at its path); empty otherwise.
    const QString &problem() const { return m_problem; }

signals:
    void reopenRequested();

private:
    bool tellRunningInstance();

    QString m_name;
    QString m_problem;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace vorlune::app
