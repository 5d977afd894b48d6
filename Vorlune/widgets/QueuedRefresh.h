#pragma once

#include <QObject>
#include <functional>

namespace vorlune::app {

// Runs a refresh once on the event loop for any number of requests in a row: after
// the handler that asked has returned and the change it announced is stored.
class QueuedRefresh {
public:
    QueuedRefresh(QObject &owner, std::function<void()> refresh);
    void request();

private:
    QObject &m_owner;
    std::function<void()> m_refresh;
    bool m_pending = false;
};

} // namespace vorlune::app
