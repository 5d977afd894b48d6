#pragma once

#include "core/catalog/NameStoreError.h"

#include <QJsonObject>
#include <expected>

namespace vorlune::NameStoreMigrator {

// Brings a top-level object of any readable version to the current one.
std::expected<QJsonObject, NameStoreError> migrate(QJsonObject json);

} // namespace vorlune::NameStoreMigrator
