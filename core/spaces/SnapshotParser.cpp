/*
 * Builds a snapshot from loosely typed display dictionaries and stops at the first malformed one.
 * parse() takes the displays in turn, reading the identifier, then the desktops, then the current
 * desktop, which must be among those just read. parseFixtureData() checks the JSON and its root
 * and then hands the array to parse(), so fixtures and live data obey the same rules. Numbers pass
 * through wholeValue(), which gives no value where one is out of range.
 */
#include "core/spaces/SnapshotParser.h"

#include "core/spaces/NumberText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace vorlune::SnapshotParser {

namespace {

// Qt has two dictionary types, and both are accepted. toDictionary() then brings either to a
// QVariantMap, so the parsing code handles one type.
bool isDictionary(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash;
}

QVariantMap toDictionary(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantHash) {
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.begin(); it != hash.end(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    return value.toMap();
}

bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

// Absent unless every element is a dictionary. A list of texts passes the type test but fails at
// its first element, while an empty list of either type gives an empty result.
std::optional<QList<QVariantMap>> dictionaryList(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return std::nullopt;
    const QVariantList elements = value.toList();
    QList<QVariantMap> result;
    result.reserve(elements.size());
    for (const QVariant &element : elements) {
        if (!isDictionary(element))
            return std::nullopt;
        result.append(toDictionary(element));
    }
    return result;
}

// The fallback applies not only when id64 is missing but also when it cannot be read, for example
// because it is negative.
std::optional<quint64> spaceNumber(const QVariantMap &dictionary)
{
    if (const auto id = unsignedValue(dictionary.value("id64")))
        return id;
    return unsignedValue(dictionary.value("ManagedSpaceID"));
}

} // namespace

// Switches on the stored type instead of letting QVariant convert, so a boolean or any other
// unlisted type gives no value. As a quint64, the double 3.9 gives 3, the text "3.9" gives nothing
// because its dot is not a digit, and the integer -1 gives nothing because it is out of range.
template <class T>
std::optional<T> wholeValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
        // The signed types above widen to qint64 without loss, so the range test sees the true
        // value. The unsigned ones go through quint64 for the same reason.
        return inRangeOf<T>(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return inRangeOf<T>(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return wholePartOf<T>(value.toDouble());
    case QMetaType::QString: {
        const QString text = value.toString();
        return text.isEmpty() ? std::nullopt : readDecimal<T>(text);
    }
    default:
        return std::nullopt;
    }
}

std::optional<quint64> unsignedValue(const QVariant &value)
{
    return wholeValue<quint64>(value);
}

std::optional<qint64> integerValue(const QVariant &value)
{
    return wholeValue<qint64>(value);
}

std::expected<SpaceSnapshot, SpaceKitError> parse(const QVariantList &displays, const QDateTime &takenAt)
{
    // An empty list is an error, so a successful reading has at least one display.
    if (displays.isEmpty())
        return std::unexpected(SpaceKitError::malformed(QStringLiteral("no displays")));

    SpaceSnapshot snapshot{{}, takenAt};
    snapshot.displays.reserve(displays.size());
    for (qsizetype i = 0; i < displays.size(); ++i) {
        // An element that is not a dictionary becomes an empty map and fails the next check, which
        // reports its position.
        const QVariantMap display = isDictionary(displays[i]) ? toDictionary(displays[i]) : QVariantMap();
        const QVariant identifierValue = display.value("Display Identifier");
        if (display.isEmpty() || !isText(identifierValue))
            return std::unexpected(SpaceKitError::malformed(
                QStringLiteral("display %1 has no Display Identifier").arg(i)));
        const QString identifier = identifierValue.toString();

        const auto spaceDictionaries = dictionaryList(display.value("Spaces"));
        if (!spaceDictionaries)
            return std::unexpected(SpaceKitError::malformed(
                QStringLiteral("display ") + identifier + QStringLiteral(" has no Spaces array")));

        // The current desktop is a placeholder until it has been checked against the finished list
        // below.
        DisplaySpaces displaySpaces{DisplayId{identifier}, {}, SpaceId{}};
        displaySpaces.spaces.reserve(spaceDictionaries->size());
        for (qsizetype j = 0; j < spaceDictionaries->size(); ++j) {
            const QVariantMap &dictionary = (*spaceDictionaries)[j];
            const auto number = spaceNumber(dictionary);
            if (!number)
                return std::unexpected(SpaceKitError::malformed(
                    QStringLiteral("space %1 on ").arg(j) + identifier + QStringLiteral(" has no id64")));
            const QVariant uuid = dictionary.value("uuid");
            // Only the number is required. A uuid that is not text becomes an empty string, and an
            // unreadable type becomes the unknown kind. The index is the position in the display's
            // list, which Space::desktopNumberAmong() counts by. The owner stays absent here, and
            // LiveSpaceProvider may add it later.
            displaySpaces.spaces.append(Space{
                SpaceId{*number},
                isText(uuid) ? uuid.toString() : QString(),
                spaceKindFromWindowServerType(integerValue(dictionary.value("type"))),
                int(j),
                integerValue(dictionary.value("ManagedSpaceID")),
                std::nullopt,
            });
        }

        const QVariant currentValue = display.value("Current Space");
        const auto current = isDictionary(currentValue) ? spaceNumber(toDictionary(currentValue)) : std::nullopt;
        // This keeps the rule that the current desktop of each returned display is one of its own
        // desktops. A display with an empty list therefore fails too.
        if (!current || !displaySpaces.spaceWithId(SpaceId{*current}))
            return std::unexpected(SpaceKitError::malformed(
                QStringLiteral("display ") + identifier + QStringLiteral(" current Space missing or not in its list")));
        displaySpaces.currentId = SpaceId{*current};
        snapshot.displays.append(displaySpaces);
    }
    return snapshot;
}

std::expected<SpaceSnapshot, SnapshotReadError> parseFixtureData(const QByteArray &data, const QDateTime &takenAt)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Broken JSON is reported with the JSON reader's own message, while a wrong structure is
    // reported as a content error.
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(SnapshotReadError{SnapshotReadError::Kind::json, error.errorString(), std::nullopt});
    const auto malformedRoot = [] {
        return SnapshotReadError{SnapshotReadError::Kind::content, {},
                                 SpaceKitError::malformed(QStringLiteral("fixture root is not an array"))};
    };
    if (!document.isArray())
        return std::unexpected(malformedRoot());
    const QJsonArray array = document.array();
    // Checked before parsing so that a stray number or text in the array is reported as a bad
    // root, not as a display without an identifier.
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return std::unexpected(malformedRoot());
    }
    // The conversion turns JSON objects into QVariantMap and whole numbers into qint64 or double,
    // all types that parse() accepts. An empty array gets this far and fails there with "no
    // displays".
    auto snapshot = parse(array.toVariantList(), takenAt);
    if (!snapshot)
        return std::unexpected(SnapshotReadError{SnapshotReadError::Kind::content, {}, snapshot.error()});
    return *snapshot;
}

} // namespace vorlune::SnapshotParser
