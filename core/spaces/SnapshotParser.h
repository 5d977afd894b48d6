#pragma once

#include "core/spaces/SpaceKitError.h"
#include "core/spaces/SpaceSnapshot.h"

#include <QByteArray>
#include <QVariant>
#include <expected>

namespace vorlune {

// Why a fixture could not be read: its file, its JSON, or its content.
struct SnapshotReadError {
    enum class Kind { file, json, content };

    Kind kind = Kind::content;
    QString message;                       // for file and json
    std::optional<SpaceKitError> content;  // for content

    QString description() const { return content ? content->description() : message; }
};

// Turns the window manager's list of display dictionaries ("Display Identifier",
// "Spaces", "Current Space", "id64", "ManagedSpaceID", "uuid", "type") into a
// snapshot. Strict: the first malformed display or desktop fails the whole reading.
namespace SnapshotParser {

std::expected<SpaceSnapshot, SpaceKitError> parse(const QVariantList &displays, const QDateTime &takenAt);
std::expected<SpaceSnapshot, SnapshotReadError> parseFixtureData(const QByteArray &data, const QDateTime &takenAt);

// Numbers arrive as numbers of any width or as decimal text; out of range is no value.
std::optional<quint64> unsignedValue(const QVariant &value);
std::optional<qint64> integerValue(const QVariant &value);

} // namespace SnapshotParser

} // namespace vorlune
