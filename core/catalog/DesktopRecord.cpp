#include "core/catalog/DesktopRecord.h"

#include "core/catalog/IsoDate.h"
#include "core/catalog/StoredJson.h"
#include "core/catalog/UnicodeText.h"

#include <QJsonArray>

#include <algorithm>

namespace vorlune {

bool DesktopRecord::hasName() const
{
    return !std::all_of(name.cbegin(), name.cend(), [](QChar c) { return UnicodeText::isHorizontalSpace(c.unicode()); });
}

QJsonObject DesktopRecord::toJson() const
{
    QJsonObject json{{"name", name},
                     {"aliases", QJsonArray::fromStringList(aliases)},
                     {"isDimmed", isDimmed},
                     {"createdAt", isodate::text(createdAt)}};
    if (icon)
        json["icon"] = *icon;
    if (color)
        json["color"] = *color;
    if (lastSeen)
        json["lastSeen"] = lastSeen->toJson();
    return json;
}

std::expected<DesktopRecord, QString> DesktopRecord::fromJson(const QJsonObject &json, const QDateTime &now)
{
    using namespace storedjson;
    const auto name = requiredString(json, "name");
    if (!name)
        return std::unexpected(name.error());
    const auto aliases = optionalStringList(json, "aliases");
    if (!aliases)
        return std::unexpected(aliases.error());
    const auto icon = optionalString(json, "icon");
    if (!icon)
        return std::unexpected(icon.error());
    const auto color = optionalString(json, "color");
    if (!color)
        return std::unexpected(color.error());
    const auto dimmed = optionalBool(json, "isDimmed");
    if (!dimmed)
        return std::unexpected(dimmed.error());
    const auto created = optionalDate(json, "createdAt");
    if (!created)
        return std::unexpected(created.error());
    std::optional<LastSeen> lastSeen;
    const QJsonValue seen = json.value("lastSeen");
    if (!seen.isUndefined() && !seen.isNull()) {
        if (!seen.isObject())
            return std::unexpected(QStringLiteral("\"lastSeen\" is not an object"));
        auto decoded = LastSeen::fromJson(seen.toObject());
        if (!decoded)
            return std::unexpected(QStringLiteral("in \"lastSeen\", ") + decoded.error());
        lastSeen = *decoded;
    }
    return DesktopRecord{*name,
                         aliases->value_or(QStringList{}),
                         *icon,
                         *color,
                         dimmed->value_or(false),
                         created->value_or(now),
                         lastSeen};
}

} // namespace vorlune
