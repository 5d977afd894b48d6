#pragma once

#include <QHash>
#include <QJsonObject>
#include <QStringList>
#include <optional>

namespace vorlune {

// Per display, the desktop keys in the order they became current, oldest first.
// Display UUIDs are matched exactly, letter case included.
struct SwitchHistory {
    qint64 capacity = 10;
    QHash<QString, QStringList> perDisplay;

    SwitchHistory() = default;
    explicit SwitchHistory(qint64 capacity) : capacity(capacity) {}

    // Appends the key unless it repeats the display's last one, then keeps the newest `capacity`.
    void push(const QString &key, const QString &display);
    std::optional<QString> previous(const QString &display) const;
    std::optional<QString> last(const QString &display) const;
    QStringList keys(const QString &display) const { return perDisplay.value(display); }
    void clear(const QString &display) { perDisplay.remove(display); }

    bool operator==(const SwitchHistory &) const = default;
    QJsonObject toJson() const;
    static std::optional<SwitchHistory> fromJson(const QJsonObject &json);
};

} // namespace vorlune
