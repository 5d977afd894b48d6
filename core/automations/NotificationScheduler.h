#pragma once

#include "core/automations/NotificationSender.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace vorlune {

// A notification to show later. One request per identifier is pending at most.
struct ScheduledNotification {
    QString identifier;
    QString title;
    QString body;
    double delaySeconds = 0;

    bool operator==(const ScheduledNotification &) const = default;
};

// Holds notifications until they are due and then shows them through its
// sender, on a thread of its own. A request replaces the pending one with the
// same identifier, and the notification it shows replaces the one that
// identifier showed last.
class NotificationScheduler {
public:
    // A longer delay (or one that is not a number above zero) counts as this
    // much (about 31 years) or as none.
    static constexpr double longestDelaySeconds = 1e9;

    // secondLength: how long one second of delay lasts; tests shorten it.
    explicit NotificationScheduler(NotificationSender &sender,
                                   std::chrono::nanoseconds secondLength = std::chrono::seconds(1));
    ~NotificationScheduler();
    NotificationScheduler(const NotificationScheduler &) = delete;
    NotificationScheduler &operator=(const NotificationScheduler &) = delete;

    void schedule(const ScheduledNotification &request);
    std::optional<ScheduledNotification> pending(const QString &identifier) const;
    qsizetype pendingCount() const;

    // Told on the scheduler's thread of every failed delivery, with the
    // notification's title. Set it before the first request.
    std::function<void(const QString &title, const QString &error)> onSendFailed;

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        ScheduledNotification request;
        Clock::time_point due;
    };

    void loop(std::stop_token stop);

    NotificationSender &m_sender;
    std::chrono::nanoseconds m_secondLength;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::map<QString, Entry> m_pending;
    std::map<QString, quint32> m_shown;
    quint64 m_generation = 0;
    std::jthread m_thread;
};

} // namespace vorlune
