/*
 * Serves a prepared snapshot, passed in or read from a fixture file. fromFixture() reports an
 * unreadable file and a parsing failure through the same error type. The focus and cursor displays
 * are settled at construction, so replacing the snapshot later does not change them.
 */
#include "core/spaces/SnapshotSpaceProvider.h"

#include "core/common/MapLookup.h"

#include <QFile>

namespace vorlune {

namespace {

std::optional<DisplayId> firstDisplay(const SpaceSnapshot &snapshot)
{
    if (snapshot.displays.isEmpty())
        return std::nullopt;
    return snapshot.displays.front().display;
}

} // namespace

// The member order matters: current is declared first, so it is filled before focus and cursor
// take their defaults from it. The snapshot parameter has been moved from by then and must not be
// used for that. If the snapshot has no displays, a display not given stays absent.
SnapshotSpaceProvider::SnapshotSpaceProvider(SpaceSnapshot snapshot, std::optional<DisplayId> focusDisplay,
                                             std::optional<DisplayId> cursorDisplay)
    : current(std::move(snapshot))
    , focus(focusDisplay ? focusDisplay : firstDisplay(current))
    , cursor(cursorDisplay ? cursorDisplay : firstDisplay(current))
{
}

std::expected<SnapshotSpaceProvider, SnapshotReadError> SnapshotSpaceProvider::fromFixture(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(SnapshotReadError{SnapshotReadError::Kind::file,
                                                 QStringLiteral("Could not read ") + path + QStringLiteral(": ") + file.errorString(),
                                                 std::nullopt});
    // The parser takes no time from the data, so the moment of reading, in UTC, becomes the
    // snapshot's time.
    auto snapshot = SnapshotParser::parseFixtureData(file.readAll(), QDateTime::currentDateTimeUtc());
    if (!snapshot)
        return std::unexpected(snapshot.error());
    return SnapshotSpaceProvider(*snapshot);
}

std::optional<QString> SnapshotSpaceProvider::displayNameForDisplayUuid(const QString &uuid)
{
    return valueFor(names, uuid);
}

} // namespace vorlune
