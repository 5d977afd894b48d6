/*
 * Fits stored tile, name and icon sizes to a screen, and converts appearances to and from JSON,
 * singly or as a map by display. Encoding and decoding pass through the map functions, which
 * handle one entry at a time, and a failure at any level comes back as an empty optional. Sizes
 * are not limited when read or written, only when drawnOn prepares them for drawing.
 */
#include "Vorlune/state/BoardAppearance.h"

#include <QJsonDocument>
#include <algorithm>
#include <cmath>

namespace vorlune::app {

namespace {

// The window system places nothing beyond 16-bit coordinates.
constexpr double widestScreen = 32767;
// The Board keeps 48 points free on each side of its grid.
constexpr double boardMargins = 96;

// NaN is caught first because clamping would let it through, while infinities are clamped. The
// upper bound is raised to at least 1, since std::clamp needs ordered bounds: a limit of -46
// yields 1.
double drawnSize(double size, double fallback, double largest)
{
    if (std::isnan(size))
        return fallback;
    return std::clamp(size, 1.0, std::max(1.0, largest));
}

} // namespace

BoardAppearance BoardAppearance::drawnOn(double screenWidth) const
{
    const BoardAppearance defaults;
    const double screen = screenWidth > 0 && std::isfinite(screenWidth) ? std::min(screenWidth, widestScreen) : widestScreen;
    // The tile comes first because it limits the other two sizes. On a screen 1000 wide, a stored
    // width of 2000 becomes 904.
    const double tile = drawnSize(tileWidth, defaults.tileWidth, screen - boardMargins);
    // A fallback is returned as it is, so the defaults are cut to the tile beforehand: with a tile
    // of 10, a NaN name size gives 10, not 18.
    return BoardAppearance{tile, drawnSize(nameSize, std::min(defaults.nameSize, tile), tile),
                           drawnSize(appIconSize, std::min(defaults.appIconSize, tile), tile), showAppNames};
}

QJsonObject BoardAppearance::toJson() const
{
    return QJsonObject{{QStringLiteral("tileWidth"), tileWidth},
                       {QStringLiteral("nameSize"), nameSize},
                       {QStringLiteral("appIconSize"), appIconSize},
                       {QStringLiteral("showAppNames"), showAppNames}};
}

std::optional<BoardAppearance> BoardAppearance::fromJson(const QJsonObject &object)
{
    const QJsonValue tileWidth = object.value(QStringLiteral("tileWidth"));
    const QJsonValue nameSize = object.value(QStringLiteral("nameSize"));
    const QJsonValue appIconSize = object.value(QStringLiteral("appIconSize"));
    const QJsonValue showAppNames = object.value(QStringLiteral("showAppNames"));
    // A missing member is undefined and fails these checks like one of the wrong type.
    if (!tileWidth.isDouble() || !nameSize.isDouble() || !appIconSize.isDouble()
        || !showAppNames.isBool())
        return std::nullopt;
    return BoardAppearance{tileWidth.toDouble(), nameSize.toDouble(), appIconSize.toDouble(),
                           showAppNames.toBool()};
}

std::optional<QJsonObject> boardPerDisplayToJson(const BoardPerDisplay &map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const BoardAppearance &appearance = it.value();
        // JSON has no NaN or infinity; Qt would write null, which fromJson rejects, and that would
        // lose the whole map on reading.
        if (!std::isfinite(appearance.tileWidth) || !std::isfinite(appearance.nameSize)
            || !std::isfinite(appearance.appIconSize))
            return std::nullopt;
        object.insert(it.key(), appearance.toJson());
    }
    return object;
}

std::optional<BoardPerDisplay> boardPerDisplayFromJson(const QJsonObject &object)
{
    BoardPerDisplay map;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
        const auto appearance = BoardAppearance::fromJson(it.value().toObject());
        if (!appearance)
            return std::nullopt;
        map.insert(it.key(), *appearance);
    }
    return map;
}

std::optional<QByteArray> encodeBoardPerDisplay(const BoardPerDisplay &map)
{
    const auto object = boardPerDisplayToJson(map);
    if (!object)
        return std::nullopt;
    return QJsonDocument(*object).toJson(QJsonDocument::Compact);
}

std::optional<BoardPerDisplay> decodeBoardPerDisplay(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Empty data is a parse error and gives none, whereas "{}" gives an empty map.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return boardPerDisplayFromJson(document.object());
}

} // namespace vorlune::app
