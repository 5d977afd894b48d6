/*
 * Converts desktop records to and from JSON, tells whether a record's name is blank, and makes the
 * bounded copies. Reading takes the plain members first and checks them for failure together, then
 * decodes the nested last-seen object, whose own error is passed on with its place named in front.
 */
#include "core/catalog/DesktopRecord.h"

#include "core/catalog/IsoDate.h"
#include "core/catalog/NameRules.h"
#include "core/catalog/StoredJson.h"
#include "core/catalog/UnicodeText.h"

#include <QJsonArray>

#include <algorithm>

namespace vorlune {

bool DesktopRecord::hasName() const
{
    // all_of() holds for an empty range, so an empty name counts as no name, just as one of blanks
    // only does.
    return !std::all_of(name.cbegin(), name.cend(), [](QChar c) { return UnicodeText::isHorizontalSpace(c.unicode()); });
}

DesktopRecord DesktopRecord::withinRules() const
{
    DesktopRecord bounded = *this;
    bounded.name = NameRules::withinLength(name);
    bounded.aliases = NameRules::withinAliasCount(aliases);
    return bounded;
}

QJsonObject DesktopRecord::toJson() const
{
    QJsonObject json{{"name", name},
                     {"aliases", QJsonArray::fromStringList(aliases)},
                     {"isDimmed", isDimmed},
                     {"createdAt", isodate::text(createdAt)}};
    storedjson::insertPresent(json, "icon", icon);
    storedjson::insertPresent(json, "color", color);
    if (lastSeen)
        json["lastSeen"] = lastSeen->toJson();
    return json;
}

std::expected<DesktopRecord, QString> DesktopRecord::fromJson(const QJsonObject &json, const QDateTime &now)
{
    storedjson::Members read(json);
    const QString name = read.requiredString("name");
    const QStringList aliases = read.optionalStringList("aliases").value_or(QStringList{});
    const std::optional<QString> icon = read.optionalString("icon");
    const std::optional<QString> color = read.optionalString("color");
    const bool dimmed = read.optionalBool("isDimmed").value_or(false);
    const QDateTime created = read.optionalDate("createdAt").value_or(now);
    // One check covers the six reads above, so a further member read through `read` belongs before
    // it.
    if (read.failure())
        return std::unexpected(*read.failure());
    std::optional<LastSeen> lastSeen;
    const QJsonValue seen = json.value("lastSeen");
    // A missing member and an explicit null both mean no last-seen data; another value that is not
    // an object fails the whole record.
    if (!seen.isUndefined() && !seen.isNull()) {
        if (!seen.isObject())
            return std::unexpected(QStringLiteral("\"lastSeen\" is not an object"));
        auto decoded = LastSeen::fromJson(seen.toObject());
        if (!decoded)
            return std::unexpected(QStringLiteral("in \"lastSeen\", ") + decoded.error());
        lastSeen = *decoded;
    }
    // Filled by position, so the order must follow the struct's fields; icon and colour share a
    // type, and swapping them would still compile.
    return DesktopRecord{name, aliases, icon, color, dimmed, created, lastSeen};
}

} // namespace vorlune
