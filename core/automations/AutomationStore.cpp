/*
 * Keeps the automations in one in-memory list, which load() fills from disk during construction
 * and save() writes back whole after a mutation. The queries copy their matches out of that list.
 * Loading ends in one of three ways: a usable list, an empty list with the damaged file set aside,
 * or m_loadError set. The last makes save() refuse to write, so mutations then live in memory
 * only.
 */
#include "core/automations/AutomationStore.h"

#include "core/automations/JsonFields.h"
#include "core/common/StoredFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

namespace vorlune {

QString AutomationStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Vorlune/automations.json");
}

AutomationStore::AutomationStore(QString path, std::shared_ptr<Clock> clock)
    : m_path(std::move(path)), m_clock(std::move(clock))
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
    // A known id is replaced in place, so an edited automation keeps its position and with it its
    // turn in a sequence of runs; a new id goes to the end.
    const auto same = std::find_if(list.begin(), list.end(), [&](const Automation &a) { return a.id == automation.id; });
    if (same != list.end())
        *same = automation;
    else
        list.append(automation);
    return save();
}

std::expected<void, AutomationStoreError> AutomationStore::remove(const QString &id)
{
    // An id that matches nothing leaves the list as it was, but save() is still called.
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
    // With no match there is nothing to write: onWritten is not called, and a load error is not
    // returned either.
    if (!moved)
        return {};
    return save();
}

std::expected<void, AutomationStoreError> AutomationStore::save()
{
    // Writing now would replace a file whose contents never reached m_file. Returning here also
    // skips onWritten, so the caller learns of it from the result alone.
    if (m_loadError)
        return std::unexpected(*m_loadError);
    const auto written = storedfile::write(m_path, QJsonDocument(m_file.toJson()).toJson(QJsonDocument::Indented));
    if (onWritten)
        onWritten(m_path, written ? QString() : written.error());
    if (!written)
        return std::unexpected(AutomationStoreError::saveFailed(written.error()));
    return {};
}

void AutomationStore::load()
{
    m_loadError.reset();
    const auto read = storedfile::readAfterTidying(m_path, m_clock->wallNow());
    if (!read) {
        m_loadError = AutomationStoreError::notLoaded(read.error());
        m_problem = storedfile::Problem{m_path, read.error(), std::nullopt};
        return;
    }
    // The read succeeded but gave no data: start with an empty list and no error, so the first
    // save can write the file.
    if (!*read) {
        m_file = AutomationFile{};
        return;
    }
    const QByteArray &data = **read;

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    // The version is checked before decoding, because a newer layout might fail to decode and then
    // be moved aside as damaged. Returning here leaves the file in place and blocks saving. A
    // missing or non-whole version falls through to fromJson().
    if (document.isObject()) {
        const std::optional<qint64> version = jsonfields::wholeNumber(document.object().value("schemaVersion"));
        if (version && *version > AutomationFile::currentSchemaVersion) {
            m_loadError = AutomationStoreError::unsupportedSchema(*version);
            m_problem = storedfile::Problem{
                m_path, QStringLiteral("it was written by a newer version of Vorlune (schema %1)").arg(*version),
                std::nullopt};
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

    // Once the damaged file has its new name, m_loadError stays empty and the next save can write
    // a fresh file at m_path.
    const auto aside = storedfile::setAside(m_path, m_clock->wallNow());
    if (aside) {
        m_recoveredFromCorruptFile = *aside;
        m_problem = storedfile::Problem{m_path, decodeError, *aside};
        m_file = AutomationFile{};
        return;
    }
    // The damaged file is still at m_path, so the load error has to block saves that would
    // overwrite it.
    const QString reason = decodeError + QStringLiteral("; could not move it aside: ") + aside.error();
    m_loadError = AutomationStoreError::notLoaded(reason);
    m_problem = storedfile::Problem{m_path, reason, std::nullopt};
}

} // namespace vorlune
