/*
 * Converts a note's placement to and from its JSON record. Writing leaves out a frame that is not
 * set. Reading is strict: one member of the wrong kind, or a missing one other than the frame,
 * rejects the whole record, so a caller never gets a half-filled placement.
 */
#include "core/tracking/NoteMeta.h"

#include "core/common/EnumNames.h"

#include <QJsonArray>

namespace vorlune {

namespace {

std::optional<QDateTime> parseDate(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    // Internet date-time with whole seconds and a zone: "2025-03-01T09:30:00Z" or "+01:00".
    const QString text = value.toString();
    // The shortest accepted text, "2025-03-01T09:30:00Z", has 20 characters, so the size test also
    // makes positions 10 and 19 valid to read. A dot at 19 would begin a fraction of a second.
    if (text.size() < 20 || text.at(10) != u'T' || text.at(19) == u'.')
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    // Qt takes a text without a zone as local time, which would shift the moment with the
    // machine's settings.
    const QChar zone = text.at(19);
    if (zone != u'Z' && zone != u'+' && zone != u'-')
        return std::nullopt;
    return date.toUTC();
}

std::optional<std::pair<double, double>> numberPair(const QJsonValue &value)
{
    const QJsonArray pair = value.toArray();
    // The size is tested before the elements are looked at; a value that is no array converts to
    // an empty one.
    if (!value.isArray() || pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble())
        return std::nullopt;
    return std::pair{pair[0].toDouble(), pair[1].toDouble()};
}

constexpr EnumName<NoteEdge> edgeNames[] = {{NoteEdge::left, u"left"}, {NoteEdge::right, u"right"}};

} // namespace

QString toString(NoteEdge edge)
{
    return nameOf(edgeNames, edge);
}

std::optional<NoteEdge> noteEdgeFromString(const QString &text)
{
    return valueNamed(edgeNames, text);
}

NoteMeta NoteMeta::defaultPlacement(const QDateTime &now)
{
    NoteMeta meta;
    meta.updatedAt = now;
    return meta;
}

QJsonObject NoteMeta::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("edge"), toString(edge));
    object.insert(QStringLiteral("edgeOffset"), edgeOffset);
    if (frame) {
        object.insert(QStringLiteral("frame"),
                      QJsonArray{QJsonArray{frame->x, frame->y}, QJsonArray{frame->width, frame->height}});
    }
    object.insert(QStringLiteral("isDocked"), isDocked);
    object.insert(QStringLiteral("isVisible"), isVisible);
    // In UTC the text ends in "Z", the zone parseDate() asks for; milliseconds are dropped.
    object.insert(QStringLiteral("updatedAt"), updatedAt.toUTC().toString(Qt::ISODate));
    return object;
}

std::optional<NoteMeta> NoteMeta::fromJson(const QJsonObject &object)
{
    NoteMeta meta;
    const QJsonValue edge = object.value(QStringLiteral("edge"));
    const auto parsedEdge = edge.isString() ? noteEdgeFromString(edge.toString()) : std::nullopt;
    const QJsonValue edgeOffset = object.value(QStringLiteral("edgeOffset"));
    const QJsonValue isDocked = object.value(QStringLiteral("isDocked"));
    const QJsonValue isVisible = object.value(QStringLiteral("isVisible"));
    const auto updatedAt = parseDate(object.value(QStringLiteral("updatedAt")));
    if (!parsedEdge || !edgeOffset.isDouble() || !isDocked.isBool() || !isVisible.isBool() || !updatedAt)
        return std::nullopt;
    meta.edge = *parsedEdge;
    meta.edgeOffset = edgeOffset.toDouble();
    meta.isDocked = isDocked.toBool();
    meta.isVisible = isVisible.toBool();
    meta.updatedAt = *updatedAt;

    const QJsonValue frame = object.value(QStringLiteral("frame"));
    // An absent frame and a null one both mean none. A frame that is there must be whole, [[x, y],
    // [width, height]], or the record is refused.
    if (!frame.isUndefined() && !frame.isNull()) {
        const QJsonArray parts = frame.toArray();
        if (!frame.isArray() || parts.size() != 2)
            return std::nullopt;
        const auto origin = numberPair(parts[0]);
        const auto size = numberPair(parts[1]);
        if (!origin || !size)
            return std::nullopt;
        meta.frame = NoteFrame{origin->first, origin->second, size->first, size->second};
    }
    return meta;
}

} // namespace vorlune
