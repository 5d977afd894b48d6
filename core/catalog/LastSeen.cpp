/*
 * Converts a last sighting to a JSON object and back, refusing an object whose members cannot be
 * read.
 */
#include "core/catalog/LastSeen.h"

#include "core/catalog/IsoDate.h"
#include "core/catalog/StoredJson.h"

namespace vorlune {

QJsonObject LastSeen::toJson() const
{
    // The date loses its fraction of a second here, so only a whole-second `at` compares equal
    // after a round trip.
    QJsonObject json{{"displayUUID", displayUuid},
                     {"indexOnDisplay", indexOnDisplay},
                     {"at", isodate::text(at)}};
    storedjson::insertPresent(json, "displayName", displayName);
    storedjson::insertPresent(json, "spaceCount", spaceCount);
    return json;
}

std::expected<LastSeen, QString> LastSeen::fromJson(const QJsonObject &json)
{
    storedjson::Members read(json);
    LastSeen seen{read.requiredString("displayUUID"), read.optionalString("displayName"),
                  read.requiredInteger("indexOnDisplay"), read.requiredDate("at"), read.optionalInteger("spaceCount")};
    // Checked once after all the reads; on failure the partly filled value is dropped.
    if (read.failure())
        return std::unexpected(*read.failure());
    return seen;
}

} // namespace vorlune
