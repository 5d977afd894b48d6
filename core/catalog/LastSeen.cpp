#include "core/catalog/LastSeen.h"

#include "core/catalog/IsoDate.h"
#include "core/catalog/StoredJson.h"

namespace vorlune {

QJsonObject LastSeen::toJson() const
{
    QJsonObject json{{"displayUUID", displayUuid},
                     {"indexOnDisplay", indexOnDisplay},
                     {"at", isodate::text(at)}};
    if (displayName)
        json["displayName"] = *displayName;
    if (spaceCount)
        json["spaceCount"] = *spaceCount;
    return json;
}

std::expected<LastSeen, QString> LastSeen::fromJson(const QJsonObject &json)
{
    using namespace storedjson;
    const auto uuid = requiredString(json, "displayUUID");
    if (!uuid)
        return std::unexpected(uuid.error());
    const auto name = optionalString(json, "displayName");
    if (!name)
        return std::unexpected(name.error());
    const auto index = requiredInteger(json, "indexOnDisplay");
    if (!index)
        return std::unexpected(index.error());
    const auto at = requiredDate(json, "at");
    if (!at)
        return std::unexpected(at.error());
    const auto count = optionalInteger(json, "spaceCount");
    if (!count)
        return std::unexpected(count.error());
    return LastSeen{*uuid, *name, *index, *at, *count};
}

} // namespace vorlune
