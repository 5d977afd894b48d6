#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

// Strict readers for the members of "desktops.json": a member of the wrong JSON
// type is an error even where the member may be absent. Optional members are
// written only when present.
namespace vorlune::storedjson {

using Failure = QString;

std::expected<QString, Failure> requiredString(const QJsonObject &json, const QString &member);
std::expected<std::optional<QString>, Failure> optionalString(const QJsonObject &json, const QString &member);
std::expected<qint64, Failure> requiredInteger(const QJsonObject &json, const QString &member);
std::expected<std::optional<qint64>, Failure> optionalInteger(const QJsonObject &json, const QString &member);
std::expected<QDateTime, Failure> requiredDate(const QJsonObject &json, const QString &member);
std::expected<std::optional<QDateTime>, Failure> optionalDate(const QJsonObject &json, const QString &member);
std::expected<std::optional<bool>, Failure> optionalBool(const QJsonObject &json, const QString &member);
std::expected<std::optional<QStringList>, Failure> optionalStringList(const QJsonObject &json, const QString &member);

// Reads the members of one object in turn and keeps the first failure; once there
// is one, every later read gives an empty value. A record is read member by member,
// then failure() is looked at once.
class Members {
public:
    explicit Members(const QJsonObject &json) : m_json(json) {}

    QString requiredString(const QString &member) { return take(storedjson::requiredString(m_json, member)); }
    std::optional<QString> optionalString(const QString &member) { return take(storedjson::optionalString(m_json, member)); }
    qint64 requiredInteger(const QString &member) { return take(storedjson::requiredInteger(m_json, member)); }
    std::optional<qint64> optionalInteger(const QString &member) { return take(storedjson::optionalInteger(m_json, member)); }
    QDateTime requiredDate(const QString &member) { return take(storedjson::requiredDate(m_json, member)); }
    std::optional<QDateTime> optionalDate(const QString &member) { return take(storedjson::optionalDate(m_json, member)); }
    std::optional<bool> optionalBool(const QString &member) { return take(storedjson::optionalBool(m_json, member)); }
    std::optional<QStringList> optionalStringList(const QString &member)
    {
        return take(storedjson::optionalStringList(m_json, member));
    }

    const std::optional<Failure> &failure() const { return m_failure; }

private:
    template <typename T>
    T take(std::expected<T, Failure> read)
    {
        if (m_failure)
            return T{};
        if (!read) {
            m_failure = read.error();
            return T{};
        }
        return std::move(*read);
    }

    const QJsonObject &m_json;
    std::optional<Failure> m_failure;
};

// Writes an optional member only when it has a value: the readers take an absent
// member as no value.
template <typename T>
void insertPresent(QJsonObject &json, const QString &member, const std::optional<T> &value)
{
    if (value)
        json.insert(member, QJsonValue(*value));
}

} // namespace vorlune::storedjson
