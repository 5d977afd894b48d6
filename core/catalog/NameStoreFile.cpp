/*
 * Converts the store's content between memory and JSON bytes. Reading runs from the bytes through
 * Qt's parser and the migrator to fromJson(), which stops at the first fault and returns its text,
 * so a half-read file never gets out. Writing has two routes: toJson() builds Qt objects, while
 * encoded() streams text through IndentedWriter. A member added to one route has to be added to
 * the other and to the reader, and in the streaming route it must also go in at its sorted place.
 */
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
    // Orders and links start as nullopt, not as empty maps, so neither member is written until
    // something sets it.
    return NameStoreFile{currentSchemaVersion, now, {}, std::nullopt, std::nullopt};
}

// QJsonObject keeps its keys sorted by itself, so unlike in encoded() the sequence of inserts has
// no effect on the result.
QJsonObject NameStoreFile::toJson() const
{
    QJsonObject records;
    for (auto it = desktops.cbegin(); it != desktops.cend(); ++it)
        records.insert(it.key(), it.value().toJson());
    QJsonObject json{{"schemaVersion", schemaVersion},
                     {"updatedAt", isodate::text(updatedAt)},
                     {"desktops", records}};
    // Only nullopt leaves the member out. An engaged but empty map is written as {} and is read
    // back as an empty map, so the two states survive a round trip.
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

// The object stored under key; nothing when it is absent or null.
std::expected<std::optional<QJsonObject>, QString> optionalObject(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // A wrong type is a failure and not an absence: "links": [] makes the whole read fail, while
    // "links": null passes as no links.
    if (!value.isObject())
        return std::unexpected(QStringLiteral("\"%1\" is not an object").arg(key));
    return value.toObject();
}

// Every member of the object stored under key, each read by readEntry(name, value);
// nothing when the object is absent or null.
template <class Map, class ReadEntry>
std::expected<std::optional<Map>, QString> readObjectMap(const QJsonObject &json, const QString &key,
                                                         ReadEntry readEntry)
{
    auto object = optionalObject(json, key);
    // Two layers are unwrapped here: the outer one says whether the read failed, the inner one
    // whether there was an object at all.
    if (!object)
        return std::unexpected(object.error());
    if (!*object)
        return std::nullopt;
    Map map;
    for (auto it = (*object)->constBegin(); it != (*object)->constEnd(); ++it) {
        auto entry = readEntry(it.key(), it.value());
        // One bad entry gives up the map built so far, and through fromJson() the whole file.
        if (!entry)
            return std::unexpected(entry.error());
        map.insert(it.key(), std::move(*entry));
    }
    return map;
}

std::expected<QStringList, QString> readOrder(const QString &name, const QJsonValue &value)
{
    if (!value.isArray())
        return std::unexpected(QStringLiteral("the order of ") + name + QStringLiteral(" is not a list"));
    QStringList keys;
    for (const QJsonValue &key : value.toArray()) {
        // An empty list is fine and duplicates are kept as they stand, but a single element that
        // is not text, as in ["a", 3], rejects the list.
        if (!key.isString())
            return std::unexpected(QStringLiteral("the order of ") + name + QStringLiteral(" holds a non-text"));
        keys.append(key.toString());
    }
    return keys;
}

std::expected<QMap<QString, QString>, QString> readLink(const QString &name, const QJsonValue &value)
{
    if (!value.isObject())
        return std::unexpected(QStringLiteral("link ") + name + QStringLiteral(" is not an object"));
    QMap<QString, QString> members;
    const QJsonObject memberObject = value.toObject();
    for (auto member = memberObject.constBegin(); member != memberObject.constEnd(); ++member) {
        // A null member is refused too, since null is not a string.
        if (!member.value().isString())
            return std::unexpected(QStringLiteral("link ") + name + QStringLiteral(" has a non-text member"));
        members.insert(member.key(), member.value().toString());
    }
    return members;
}

} // namespace

// Expects an object that has been through the migrator, as it does not judge the version number
// itself. The parts are read in a fixed sequence, so with several faults the caller hears of the
// first.
std::expected<NameStoreFile, QString> NameStoreFile::fromJson(const QJsonObject &json, const QDateTime &now)
{
    storedjson::Members read(json);
    const qint64 version = read.optionalInteger("schemaVersion").value_or(currentSchemaVersion);
    const QDateTime updated = read.requiredDate("updatedAt");
    // The reader keeps a failure to itself until asked, so this check has to come before the
    // version and date are used.
    if (read.failure())
        return std::unexpected(*read.failure());
    const auto desktops = optionalObject(json, QStringLiteral("desktops"));
    if (!desktops)
        return std::unexpected(desktops.error());
    // Unlike the orders and links, this member is required. Null counts as missing, but an empty
    // object is a valid store without desktops.
    if (!*desktops)
        return std::unexpected(QStringLiteral("\"desktops\" is missing"));
    NameStoreFile file{version, updated, {}, std::nullopt, std::nullopt};
    const QJsonObject &records = **desktops;
    for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
        if (!it.value().isObject())
            return std::unexpected(QStringLiteral("the record of ") + it.key() + QStringLiteral(" is not an object"));
        auto record = DesktopRecord::fromJson(it.value().toObject(), now);
        // The key is put in front of the record's own message, so the user can find the damaged
        // entry in the file.
        if (!record)
            return std::unexpected(QStringLiteral("in the record of ") + it.key() + QStringLiteral(", ") + record.error());
        file.desktops.insert(it.key(), *record);
    }
    auto orders = readObjectMap<StoredOrders>(json, QStringLiteral("order"), readOrder);
    if (!orders)
        return std::unexpected(orders.error());
    file.order = *orders;
    auto links = readObjectMap<LinkGroups>(json, QStringLiteral("links"), readLink);
    if (!links)
        return std::unexpected(links.error());
    file.links = *links;
    return file;
}

namespace {

// Writes the file's JSON straight into bytes, in the layout of Qt's indented
// form, so a save builds no JSON objects on the way. Members must come in
// key order.
class IndentedWriter {
public:
    // The size is just a reservation: a low guess costs another allocation, not correctness.
    explicit IndentedWriter(qsizetype expectedSize) { m_out.reserve(expectedSize); }

    // Moves the buffer out, so the writer is spent afterwards. Call it once the outermost object
    // is closed.
    QByteArray finish()
    {
        m_out.append('\n');
        return std::move(m_out);
    }

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    // Copies the name without escaping it, so this overload is for plain ASCII literals. Names
    // that come from data go through the QString overload below.
    void key(QLatin1StringView name)
    {
        element();
        m_out.append('"').append(name.data(), name.size()).append("\": ");
    }
    void key(const QString &name)
    {
        element();
        string(name);
        m_out.append(": ");
    }

    // Inside an object the value follows its key on the same line and arrayElement() does nothing;
    // inside an array it first starts a new line.
    void value(const QString &text)
    {
        arrayElement();
        string(text);
    }
    // Integers must arrive as qint64: a plain int would convert equally well to bool, and the call
    // would be ambiguous.
    void value(qint64 number)
    {
        arrayElement();
        m_out.append(QByteArray::number(number));
    }
    // A string literal passed to value() would land here, because pointer to bool beats the
    // conversion to QString. Pass text as a QString.
    void value(bool flag)
    {
        arrayElement();
        m_out.append(flag ? "true" : "false");
    }
    // A member only where there is a value: absent is how the file says none.
    template <typename T>
    void presentMember(QLatin1StringView name, const std::optional<T> &member)
    {
        if (!member)
            return;
        key(name);
        value(*member);
    }
    void strings(const QStringList &texts)
    {
        beginArray();
        for (const QString &text : texts)
            value(text);
        endArray();
    }
    // Each entry of `map` as a member of an object, its value written by `writeValue`.
    template <typename Map, typename Write>
    void object(const Map &map, Write &&writeValue)
    {
        beginObject();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            key(it.key());
            writeValue(it.value());
        }
        endObject();
    }
    void date(const QDateTime &when)
    {
        arrayElement();
        const QDateTime utc = when.toUTC();
        const QDate day = utc.date();
        const QTime time = utc.time();
        // Such years do not fit the four digits of the template below, so the general formatter
        // takes over.
        if (day.year() < 0 || day.year() > 9999) {
            string(isodate::text(when));
            return;
        }
        char text[] = "\"0000-00-00T00:00:00Z\"";
        // Fills the digits from right to left and pads with zeros: put(6, 3, 2) writes '3' at 7
        // and then '0' at 6, which makes the month "03".
        const auto put = [&](int at, int number, int digits) {
            for (int i = at + digits - 1; i >= at; --i, number /= 10)
                text[i] = char('0' + number % 10);
        };
        put(1, day.year(), 4);
        put(6, day.month(), 2);
        put(9, day.day(), 2);
        put(12, time.hour(), 2);
        put(15, time.minute(), 2);
        put(18, time.second(), 2);
        // sizeof counts the closing null as well, hence the one less: 22 of 23 bytes are written.
        m_out.append(text, sizeof text - 1);
    }

private:
    // One open bracket. `empty` decides whether the next member needs a comma before it, `isArray`
    // whether a bare value starts its own line.
    struct Level {
        bool isArray = false;
        bool empty = true;
    };

    void indent() { m_out.append(4 * m_levels.size(), ' '); }

    // Starts a member of an object, or an element of an array.
    void element()
    {
        // The outermost value has no level around it, so no line break comes before the first
        // brace.
        if (m_levels.isEmpty())
            return;
        Level &level = m_levels.last();
        m_out.append(level.empty ? "\n" : ",\n");
        level.empty = false;
        indent();
    }
    void arrayElement()
    {
        if (!m_levels.isEmpty() && m_levels.last().isArray)
            element();
    }

    void open(char bracket)
    {
        // Must run before the new level is added, because the line break and comma belong to the
        // enclosing array.
        arrayElement();
        m_out.append(bracket);
        m_levels.append(Level{bracket == '[', true});
    }
    void close(char bracket)
    {
        // The level goes first, so that the closing bracket is indented like the line that opened
        // it: with two levels open it gets four spaces, not eight.
        m_levels.removeLast();
        m_out.append('\n');
        indent();
        m_out.append(bracket);
    }

    // Escapes the text for JSON and copies the stretches between escapes in one piece. For a"b the
    // quote at 1 flushes "a" and moves `plain` to 2; the "b" is flushed after the loop.
    void string(const QString &text)
    {
        m_out.append('"');
        const QByteArray utf8 = text.toUtf8();
        qsizetype plain = 0;
        for (qsizetype i = 0; i < utf8.size(); ++i) {
            // Without the cast, bytes of non-ASCII characters could be negative where char is
            // signed, and would be taken for control characters.
            const auto c = static_cast<unsigned char>(utf8[i]);
            if (c >= 0x20 && c != '"' && c != '\\')
                continue;
            m_out.append(utf8.constData() + plain, i - plain);
            plain = i + 1;
            switch (c) {
            case '"': m_out.append("\\\""); break;
            case '\\': m_out.append("\\\\"); break;
            case '\b': m_out.append("\\b"); break;
            case '\f': m_out.append("\\f"); break;
            case '\n': m_out.append("\\n"); break;
            case '\r': m_out.append("\\r"); break;
            case '\t': m_out.append("\\t"); break;
            default: {
                static const char hex[] = "0123456789abcdef";
                const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
                m_out.append(escape, sizeof escape);
            }
            }
        }
        m_out.append(utf8.constData() + plain, utf8.size() - plain);
        m_out.append('"');
    }

    QByteArray m_out;
    QList<Level> m_levels;
};

// The calls follow the sorted order of the member names, compared by character: "displayName"
// comes before "displayUUID" because N sorts before U. Put a new member at its sorted place.
void writeRecord(IndentedWriter &out, const DesktopRecord &record)
{
    out.beginObject();
    out.key(QLatin1StringView("aliases"));
    out.strings(record.aliases);
    out.presentMember(QLatin1StringView("color"), record.color);
    out.key(QLatin1StringView("createdAt"));
    out.date(record.createdAt);
    out.presentMember(QLatin1StringView("icon"), record.icon);
    out.key(QLatin1StringView("isDimmed"));
    out.value(record.isDimmed);
    if (const auto &seen = record.lastSeen) {
        out.key(QLatin1StringView("lastSeen"));
        out.beginObject();
        out.key(QLatin1StringView("at"));
        out.date(seen->at);
        out.presentMember(QLatin1StringView("displayName"), seen->displayName);
        out.key(QLatin1StringView("displayUUID"));
        out.value(seen->displayUuid);
        out.key(QLatin1StringView("indexOnDisplay"));
        out.value(seen->indexOnDisplay);
        out.presentMember(QLatin1StringView("spaceCount"), seen->spaceCount);
        out.endObject();
    }
    out.key(QLatin1StringView("name"));
    out.value(record.name);
    out.endObject();
}

} // namespace

// The fixed names are written in sorted order by hand; desktop keys, link ids and display ids come
// sorted because QMap iterates by key.
QByteArray NameStoreFile::encoded() const
{
    // About 450 bytes a record; one allocation in the common case.
    IndentedWriter out(512 + 512 * desktops.size());
    out.beginObject();
    out.key(QLatin1StringView("desktops"));
    out.object(desktops, [&](const DesktopRecord &record) { writeRecord(out, record); });
    if (links) {
        out.key(QLatin1StringView("links"));
        out.object(*links, [&](const QMap<QString, QString> &members) {
            out.object(members, [&](const QString &key) { out.value(key); });
        });
    }
    if (order) {
        out.key(QLatin1StringView("order"));
        out.object(*order, [&](const QStringList &keys) { out.strings(keys); });
    }
    out.key(QLatin1StringView("schemaVersion"));
    out.value(schemaVersion);
    out.key(QLatin1StringView("updatedAt"));
    out.date(updatedAt);
    out.endObject();
    return out.finish();
}

std::expected<NameStoreFile, QString> NameStoreFile::decoded(const QByteArray &bytes, const QDateTime &now)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(QStringLiteral("it is not JSON (") + error.errorString() + u')');
    // A top-level array has no version to report, so -1 stands in for it in the message.
    if (!document.isObject())
        return std::unexpected(NameStoreError::unsupportedSchema(-1).description());
    // Works on the raw object, before its other members are read. Version 1 or an absent version
    // comes back marked as 2, while 3 ends here with the migrator's message.
    auto migrated = NameStoreMigrator::migrate(document.object());
    if (!migrated)
        return std::unexpected(migrated.error().description());
    return fromJson(*migrated, now);
}

} // namespace vorlune
