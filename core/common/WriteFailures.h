#pragma once

#include <QSet>
#include <QString>
#include <functional>
#include <mutex>

namespace vorlune {

// The stored files whose last write failed. The user hears of a file once, when its
// writes start failing, and again only after one of them succeeded in between; the
// stores keep what they hold and try again at the next change. Any thread.
class WriteFailures {
public:
    // Told on the thread of the failed write.
    std::function<void(const QString &path, const QString &reason)> tell;

    // The outcome of one write of `path`: `reason` is empty when it was written.
    void report(const QString &path, const QString &reason);
    bool isFailing(const QString &path) const;

private:
    mutable std::mutex m_mutex;
    QSet<QString> m_failing;
};

} // namespace vorlune
