#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace vorlune {

// One row of "sessions": a named stretch of tracking the user started.
struct TrackingSession {
    static inline const QString running = QStringLiteral("running");
    static inline const QString paused = QStringLiteral("paused");
    static inline const QString ended = QStringLiteral("ended");

    QString id;
    QString name;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    double pausedSeconds = 0;
    QString state;

    bool operator==(const TrackingSession &) const = default;
};

} // namespace vorlune
