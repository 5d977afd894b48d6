#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>

namespace vorlune {

// One screen as the display system lists it. `number` ties it to its display and
// is absent when the screen does not tell.
struct ScreenInfo {
    std::optional<quint32> number;
    QString name;
    QRect frame; // global coordinates, origin top left
    // A laptop's own panel (an eDP, LVDS or DSI connector).
    bool isBuiltIn = false;

    bool operator==(const ScreenInfo &) const = default;
};

// Whether a connector name ("eDP-1", "LVDS1", "DSI-1") is a laptop's own panel.
bool isBuiltInConnector(const QString &connector);

// The display system: monitors, their numbers and UUIDs, and the pointer.
class DisplaySource {
public:
    virtual ~DisplaySource() = default;

    // In the system's order; the first is the primary screen.
    virtual QList<ScreenInfo> screens() = 0;
    // The screen with the keyboard focus, else absent.
    virtual std::optional<ScreenInfo> mainScreen() = 0;
    virtual std::optional<QString> uuidForDisplayNumber(quint32 number) = 0;
    // 0 when no display has that UUID.
    virtual quint32 displayNumberForUuid(const QString &uuid) = 0;
    virtual std::optional<QRect> displayBounds(quint32 number) = 0;
    // Global coordinates, origin top left.
    virtual std::optional<QPoint> pointerLocation() = 0;
    virtual std::optional<quint32> displayAtPoint(QPoint point) = 0;
};

} // namespace vorlune
