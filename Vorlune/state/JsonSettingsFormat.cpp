/*
 * Translates between the flat key map of QSettings and one JSON object. Reading passes each value
 * through fromJson() and escapes its key; writing reverses both steps with toJson() and
 * unescapeKey(). The file therefore holds plain keys while the map in memory holds escaped ones.
 */
#include "Vorlune/state/JsonSettingsFormat.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vorlune::app {

namespace {

const QString bytesTag = QStringLiteral("$bytes");

QVariant fromJson(const QJsonValue &value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // The tag must be the sole key and hold text, so an object with "$bytes" among other keys
        // stays a map. {"$bytes": "AQI="} gives the two bytes 1 and 2.
        if (object.size() == 1 && object.value(bytesTag).isString())
            return QByteArray::fromBase64(object.value(bytesTag).toString().toLatin1());
        return object.toVariantMap();
    }
    if (value.isArray())
        return value.toArray().toVariantList();
    if (value.isDouble()) {
        // Whole numbers written as integers come back as integers.
        const double number = value.toDouble();
        // The smallest qint64 serves as the mark for "no whole number": 42 comes back as an
        // integer, 3.5 as a double.
        const qint64 whole = value.toInteger(std::numeric_limits<qint64>::min());
        if (whole != std::numeric_limits<qint64>::min() && double(whole) == number)
            return QVariant::fromValue(whole);
        return number;
    }
    return value.toVariant();
}

QJsonValue toJson(const QVariant &value)
{
    // JSON has no byte type, so the tagged object is what lets fromJson() restore a byte array.
    if (value.typeId() == QMetaType::QByteArray)
        return QJsonObject{{bytesTag, QString::fromLatin1(value.toByteArray().toBase64())}};
    return QJsonValue::fromVariant(value);
}

bool readJson(QIODevice &device, QSettings::SettingsMap &map)
{
    return JsonSettingsFormat::parse(device.readAll(), map);
}

} // namespace

bool JsonSettingsFormat::parse(const QByteArray &bytes, QSettings::SettingsMap &map)
{
    // An empty or blank file is a valid one without settings, not an error.
    if (bytes.trimmed().isEmpty())
        return true;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Checked before the first insert, so a failed parse leaves the map as it was.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    // A file key "a/b" enters the map as "a%2Fb", which QSettings takes as one key and not as b in
    // group a.
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(JsonSettingsFormat::escapeKey(it.key()), fromJson(it.value()));
    return true;
}

namespace {

bool writeJson(QIODevice &device, const QSettings::SettingsMap &map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(JsonSettingsFormat::unescapeKey(it.key()), toJson(it.value()));
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // A short or failed write returns false, so QSettings learns that the save did not succeed.
    return device.write(bytes) == bytes.size();
}

} // namespace

QSettings::Format JsonSettingsFormat::format()
{
    // Case-sensitive, so keys that differ only in case stay separate.
    static const QSettings::Format registered =
        QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson, Qt::CaseSensitive);
    return registered;
}

QString JsonSettingsFormat::escapeKey(const QString &key)
{
    QString escaped;
    escaped.reserve(key.size());
    for (const QChar c : key) {
        // The percent sign itself must be escaped, or a key containing the literal text "%2F"
        // would come back with a slash.
        if (c == u'%')
            escaped += QStringLiteral("%25");
        else if (c == u'/')
            escaped += QStringLiteral("%2F");
        else if (c == u'\\')
            escaped += QStringLiteral("%5C");
        else
            escaped += c;
    }
    return escaped;
}

QString JsonSettingsFormat::unescapeKey(const QString &key)
{
    QString plain;
    plain.reserve(key.size());
    for (qsizetype i = 0; i < key.size(); ++i) {
        // Needs two characters after the sign. A trailing "%", or a code not written by
        // escapeKey() such as "%41" or "%2f", is kept as it stands.
        if (key[i] == u'%' && i + 2 < key.size()) {
            const QStringView code = QStringView(key).mid(i + 1, 2);
            if (code == u"25" || code == u"2F" || code == u"5C") {
                plain += code == u"25" ? u'%' : code == u"2F" ? u'/' : u'\\';
                // With the loop's own step this passes the whole code, so "%252F" becomes "%2F"
                // and is not decoded again to "/".
                i += 2;
                continue;
            }
        }
        plain += key[i];
    }
    return plain;
}

} // namespace vorlune::app
