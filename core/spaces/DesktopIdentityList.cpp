#include "core/spaces/DesktopIdentityList.h"

#include "core/spaces/JsonNumbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSet>
#include <QUuid>
#include <algorithm>

namespace vorlune {

namespace {

bool isUuidText(const QString &text)
{
    return text.size() == 36 && !QUuid::fromString(text).isNull();
}

// The longest prefix of well-formed entries with distinct UUIDs and ids.
QList<DesktopIdentity> soundPrefix(const QList<DesktopIdentity> &list)
{
    QList<DesktopIdentity> result;
    QSet<QString> uuids;
    QSet<quint64> ids;
    for (const DesktopIdentity &entry : list) {
        const QString uuid = entry.uuid.toUpper();
        if (!isUuidText(uuid) || entry.id == 0 || entry.id > DesktopIdentityList::maximumId || uuids.contains(uuid)
            || ids.contains(entry.id))
            break;
        uuids.insert(uuid);
        ids.insert(entry.id);
        result.append({uuid, entry.id});
    }
    return result;
}

quint64 aboveAll(const QList<DesktopIdentity> &list, quint64 floor)
{
    for (const DesktopIdentity &entry : list) {
        if (entry.id <= DesktopIdentityList::maximumId)
            floor = std::max(floor, entry.id + 1);
    }
    return floor;
}

} // namespace

QString DesktopIdentityList::makeUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QList<DesktopIdentity> DesktopIdentityList::fromRootLists(const QStringList &uuids, const QList<quint64> &ids)
{
    QList<DesktopIdentity> result;
    for (qsizetype i = 0; i < std::min(uuids.size(), ids.size()); ++i)
        result.append({uuids[i], ids[i]});
    return result;
}

DesktopIdentityList DesktopIdentityList::reconciled(const QList<DesktopIdentity> &onRoot,
                                                    const DesktopIdentityList &mirror, int count,
                                                    const std::function<QString()> &newUuid)
{
    const QList<DesktopIdentity> root = soundPrefix(onRoot);
    const QList<DesktopIdentity> saved = soundPrefix(mirror.desktops);
    const QList<DesktopIdentity> &base = root.isEmpty() ? saved : root;

    DesktopIdentityList result;
    // Even ids of damaged entries may be in use somewhere: never hand them out.
    result.nextId = std::max<quint64>(1, aboveAll(mirror.desktops, aboveAll(onRoot, mirror.nextId)));
    result.desktops = base.mid(0, std::max(0, count));
    QSet<QString> used;
    for (const DesktopIdentity &entry : result.desktops)
        used.insert(entry.uuid);
    while (result.desktops.size() < count) {
        QString uuid = newUuid().toUpper();
        while (!isUuidText(uuid) || used.contains(uuid))
            uuid = makeUuid();
        used.insert(uuid);
        // Past the 32-bit range ids would no longer fit the root window: start
        // over above the largest id in use rather than wrap to 0.
        if (result.nextId > maximumId)
            result.nextId = aboveAll(result.desktops, 1);
        result.desktops.append({uuid, result.nextId++});
    }
    return result;
}

std::optional<DesktopIdentityList> DesktopIdentityList::permuted(const QList<int> &order) const
{
    DesktopIdentityList result{{}, nextId};
    QSet<int> seen;
    for (const int index : order) {
        if (index < 0 || index >= desktops.size() || seen.contains(index))
            return std::nullopt;
        seen.insert(index);
        result.desktops.append(desktops[index]);
    }
    return result;
}

QJsonObject DesktopIdentityList::toJson() const
{
    QJsonArray list;
    for (const DesktopIdentity &entry : desktops)
        list.append(QJsonObject{{"uuid", entry.uuid}, {"id", jsonnumbers::fromUnsigned(entry.id)}});
    return QJsonObject{{"version", 1}, {"nextId", jsonnumbers::fromUnsigned(nextId)}, {"desktops", list}};
}

std::optional<DesktopIdentityList> DesktopIdentityList::fromJson(const QJsonObject &json)
{
    if (json.value("version").toInt() != 1 || !json.value("desktops").isArray())
        return std::nullopt;
    DesktopIdentityList result;
    result.nextId = jsonnumbers::unsignedInteger(json.value("nextId")).value_or(1);
    for (const QJsonValue &value : json.value("desktops").toArray()) {
        const QJsonObject entry = value.toObject();
        const auto id = jsonnumbers::unsignedInteger(entry.value("id"));
        if (!entry.value("uuid").isString() || !id)
            break;
        result.desktops.append({entry.value("uuid").toString(), *id});
    }
    result.desktops = soundPrefix(result.desktops);
    return result;
}

std::optional<DesktopIdentityList> DesktopIdentityList::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A sane file is a few kilobytes; never read an arbitrarily large one.
    const QByteArray data = file.read(4 * 1024 * 1024);
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

bool DesktopIdentityList::save(const QString &path) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(toJson()).toJson(QJsonDocument::Indented));
    return file.commit();
}

} // namespace vorlune
