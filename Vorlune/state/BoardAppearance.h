#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <optional>

namespace vorlune::app {

// How the Board's tiles look on one display, or on all of them.
struct BoardAppearance {
    double tileWidth = 196;
    double nameSize = 18;
    double appIconSize = 28;
    bool showAppNames = true;

    bool operator==(const BoardAppearance &) const = default;

    QJsonObject toJson() const;
    // All four members with their JSON types; other members are ignored.
    static std::optional<BoardAppearance> fromJson(const QJsonObject &object);
};

// Display UUID text, compared exactly, to that display's own appearance.
using BoardPerDisplay = QMap<QString, BoardAppearance>;

// One JSON object, an entry per display; none when a size has no JSON form (not finite).
std::optional<QJsonObject> boardPerDisplayToJson(const BoardPerDisplay &map);
// The whole map or nothing: one bad entry spoils it.
std::optional<BoardPerDisplay> boardPerDisplayFromJson(const QJsonObject &object);
// The same object as compact JSON text, the form older versions stored.
std::optional<QByteArray> encodeBoardPerDisplay(const BoardPerDisplay &map);
std::optional<BoardPerDisplay> decodeBoardPerDisplay(const QByteArray &data);

} // namespace vorlune::app
