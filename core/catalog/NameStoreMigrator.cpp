#include "core/catalog/NameStoreMigrator.h"

#include "core/catalog/NameStoreFile.h"

#include <QVariant>

namespace vorlune::NameStoreMigrator {

std::expected<QJsonObject, NameStoreError> migrate(QJsonObject json)
{
    const QJsonValue version = json.value("schemaVersion");
    // Only a value the JSON reader took as an integer counts; 1.5 or "2" are
    // treated like an absent version, as version 1 files may have them.
    if (version.isDouble() && version.toVariant().typeId() == QMetaType::LongLong) {
        const qint64 number = version.toInteger();
        if (number == NameStoreFile::currentSchemaVersion)
            return json;
        if (number != 1)
            return std::unexpected(NameStoreError::unsupportedSchema(number));
    }
    json["schemaVersion"] = NameStoreFile::currentSchemaVersion;
    return json;
}

} // namespace vorlune::NameStoreMigrator
