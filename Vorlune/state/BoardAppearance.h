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

    // The appearance the Board draws on a screen `screenWidth` wide, whatever is
    // stored: a tile no wider than the screen less the Board's margins, a name and
    // an icon no larger than their tile, every size at least a pixel; a size that
    // is no number takes its default. A width of 0 (not known) stands for the
    // widest screen there can be.
    BoardAppearance drawnOn(double screenWidth) const;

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
