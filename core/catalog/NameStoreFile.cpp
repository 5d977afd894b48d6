#include "core/catalog/NameStoreFile.h"

#include "core/catalog/IsoDate.h"
#include "core/catalog/NameStoreMigrator.h"
#include "core/catalog/StoredJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace vorlune {

NameStoreFile NameStoreFile::fresh(const QDateTime &now)
{
    return NameStoreFile{currentSchemaVersion, now, {}, std::nullopt, std::nullopt};
}

QJsonObject NameStoreFile::toJson() const
{
    QJsonObject records;
    for (auto it = desktops.cbegin(); it != desktops.cend(); ++it)
        records.insert(it.key(), it.value().toJson());
    QJsonObject json{{"schemaVersion", schemaVersion},
                     {"updatedAt", isodate::text(updatedAt)},
                     {"desktops", records}};
    if (order) {
        QJsonObject orders;
        for (auto it = order->cbegin(); it != order->cend(); ++it)
            orders.insert(it.key(), QJsonArray::fromStringList(it.value()));
        json["order"] = orders;
    }
    if (links) {
        QJsonObject groups;
        for (auto it = links->cbegin(); it != links->cend(); ++it) {
            QJsonObject members;
            for (auto member = it.value().cbegin(); member != it.value().cend(); ++member)
                members.insert(member.key(), member.value());
            groups.insert(it.key(), members);
        }
        json["links"] = groups;
    }
    return json;
}

namespace {

std::expected<std::optional<StoredOrders>, QString> readOrders(const QJsonObject &json)
{
    const QJsonValue value = json.value("order");
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isObject())
        return std::unexpected(QStringLiteral("\"order\" is not an object"));
    StoredOrders orders;
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        QStringList keys;
        if (!it.value().isArray())
            return std::unexpected(QStringLiteral("the order of ") + it.key() + QStringLiteral(" is not a list"));
        for (const QJsonValue &key : it.value().toArray()) {
            if (!key.isString())
                return std::unexpected(QStringLiteral("the order of ") + it.key() + QStringLiteral(" holds a non-text"));
            keys.append(key.toString());
        }
        orders.insert(it.key(), keys);
    }
    return orders;
}

std::expected<std::optional<LinkGroups>, QString> readLinks(const QJsonObject &json)
{
    const QJsonValue value = json.value("links");
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isObject())
        return std::unexpected(QStringLiteral("\"links\" is not an object"));
    LinkGroups groups;
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isObject())
            return std::unexpected(QStringLiteral("link ") + it.key() + QStringLiteral(" is not an object"));
        QMap<QString, QString> members;
        const QJsonObject memberObject = it.value().toObject();
        for (auto member = memberObject.constBegin(); member != memberObject.constEnd(); ++member) {
            if (!member.value().isString())
                return std::unexpected(QStringLiteral("link ") + it.key() + QStringLiteral(" has a non-text member"));
            members.insert(member.key(), member.value().toString());
        }
        groups.insert(it.key(), members);
    }
    return groups;
}

} // namespace

std::expected<NameStoreFile, QString> NameStoreFile::fromJson(const QJsonObject &json, const QDateTime &now)
{
    using namespace storedjson;
    const auto version = optionalInteger(json, "schemaVersion");
    if (!version)
        return std::unexpected(version.error());
    const auto updated = requiredDate(json, "updatedAt");
    if (!updated)
        return std::unexpected(updated.error());
    const QJsonValue desktopsValue = json.value("desktops");
    if (desktopsValue.isUndefined() || desktopsValue.isNull())
        return std::unexpected(QStringLiteral("\"desktops\" is missing"));
    if (!desktopsValue.isObject())
        return std::unexpected(QStringLiteral("\"desktops\" is not an object"));
    NameStoreFile file{version->value_or(currentSchemaVersion), *updated, {}, std::nullopt, std::nullopt};
    const QJsonObject records = desktopsValue.toObject();
    for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
        if (!it.value().isObject())
            return std::unexpected(QStringLiteral("the record of ") + it.key() + QStringLiteral(" is not an object"));
        auto record = DesktopRecord::fromJson(it.value().toObject(), now);
        if (!record)
            return std::unexpected(QStringLiteral("in the record of ") + it.key() + QStringLiteral(", ") + record.error());
        file.desktops.insert(it.key(), *record);
    }
    auto orders = readOrders(json);
    if (!orders)
        return std::unexpected(orders.error());
    file.order = *orders;
    auto links = readLinks(json);
    if (!links)
        return std::unexpected(links.error());
    file.links = *links;
    return file;
}

QByteArray NameStoreFile::encoded() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

std::expected<NameStoreFile, QString> NameStoreFile::decoded(const QByteArray &bytes, const QDateTime &now)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(QStringLiteral("it is not JSON (") + error.errorString() + u')');
    if (!document.isObject())
        return std::unexpected(NameStoreError::unsupportedSchema(-1).description());
    auto migrated = NameStoreMigrator::migrate(document.object());
    if (!migrated)
        return std::unexpected(migrated.error().description());
    return fromJson(*migrated, now);
}

} // namespace vorlune
