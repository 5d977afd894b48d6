#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

// Strict readers for the members of "desktops.json": a member of the wrong JSON
// type is an error even where the member may be absent.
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

} // namespace vorlune::storedjson
