#include "core/automations/AutomationStore.h"

#include "core/automations/JsonFields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

namespace vorlune {

QString AutomationStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Vorlune/automations.json");
}

AutomationStore::AutomationStore(QString path, std::function<QDateTime()> now)
    : m_path(std::move(path)), m_now(std::move(now))
{
    load();
}

QList<Automation> AutomationStore::automationsForSpaceKey(const QString &spaceKey) const
{
    QList<Automation> found;
    for (const Automation &automation : m_file.automations) {
        if (automation.spaceKey == spaceKey)
            found.append(automation);
    }
    return found;
}

QList<Automation> AutomationStore::automationsForSpaceKey(const QString &spaceKey, AutomationTrigger trigger) const
{
    QList<Automation> found;
    for (const Automation &automation : m_file.automations) {
        if (automation.spaceKey == spaceKey && automation.trigger == trigger && automation.isEnabled)
            found.append(automation);
    }
    return found;
}

std::expected<void, AutomationStoreError> AutomationStore::upsert(const Automation &automation)
{
    auto &list = m_file.automations;
    const auto same = std::find_if(list.begin(), list.end(), [&](const Automation &a) { return a.id == automation.id; });
    if (same != list.end())
        *same = automation;
    else
        list.append(automation);
    return save();
}

std::expected<void, AutomationStoreError> AutomationStore::remove(const QString &id)
{
    m_file.automations.removeIf([&](const Automation &a) { return a.id == id; });
    return save();
}

std::expected<void, AutomationStoreError> AutomationStore::removeAll(const QString &spaceKey)
{
    m_file.automations.removeIf([&](const Automation &a) { return a.spaceKey == spaceKey; });
    return save();
}

std::expected<void, AutomationStoreError> AutomationStore::moveAll(const QString &fromKey, const QString &toKey)
{
    bool moved = false;
    for (Automation &automation : m_file.automations) {
        if (automation.spaceKey == fromKey) {
            automation.spaceKey = toKey;
            moved = true;
        }
    }
    if (!moved)
        return {};
    return save();
}

std::expected<void, AutomationStoreError> AutomationStore::save()
{
    if (m_loadError)
        return std::unexpected(*m_loadError);
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        return std::unexpected(AutomationStoreError::saveFailed(
            QStringLiteral("Could not create the folder %1.").arg(folder)));
    QSaveFile out(m_path);
    if (!out.open(QIODevice::WriteOnly))
        return std::unexpected(AutomationStoreError::saveFailed(out.errorString()));
    out.write(QJsonDocument(m_file.toJson()).toJson(QJsonDocument::Indented));
    if (!out.commit())
        return std::unexpected(AutomationStoreError::saveFailed(out.errorString()));
    return {};
}

void AutomationStore::load()
{
    m_loadError.reset();
    if (!QFileInfo::exists(m_path)) {
        m_file = AutomationFile{};
        return;
    }
    QFile in(m_path);
    if (!in.open(QIODevice::ReadOnly) || QFileInfo(m_path).isDir()) {
        m_loadError = AutomationStoreError::notLoaded(
            in.error() == QFileDevice::NoError ? QStringLiteral("it is a folder") : in.errorString());
        return;
    }
    const QByteArray data = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        m_loadError = AutomationStoreError::notLoaded(in.errorString());
        return;
    }
    in.close();

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (document.isObject()) {
        const std::optional<qint64> version = jsonfields::wholeNumber(document.object().value("schemaVersion"));
        if (version && *version > AutomationFile::currentSchemaVersion) {
            m_loadError = AutomationStoreError::unsupportedSchema(*version);
            return;
        }
    }

    QString decodeError;
    if (parseError.error != QJsonParseError::NoError) {
        decodeError = QStringLiteral("the data is not JSON (%1 at offset %2)")
                          .arg(parseError.errorString())
                          .arg(parseError.offset);
    } else {
        auto decoded = AutomationFile::fromJson(document.isObject() ? QJsonValue(document.object())
                                                                    : QJsonValue(document.array()));
        if (decoded) {
            m_file = *decoded;
            return;
        }
        decodeError = decoded.error();
    }

    const QString stamp = m_now().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss")) + u'Z';
    const QString target = m_path + QStringLiteral(".corrupt-") + stamp;
    // QFile::rename refuses to overwrite an existing file, which keeps an earlier damaged file.
    QFile damaged(m_path);
    if (damaged.rename(target)) {
        m_recoveredFromCorruptFile = target;
        m_file = AutomationFile{};
        return;
    }
    m_loadError = AutomationStoreError::notLoaded(decodeError + QStringLiteral("; could not move it aside: ")
                                                  + damaged.errorString());
}

} // namespace vorlune
