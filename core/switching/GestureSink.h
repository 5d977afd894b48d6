#pragma once

#include <QPointF>
#include <QString>
#include <optional>

namespace vorlune {

// The seven fields of one synthetic swipe gesture event.
struct GestureFields {
    qint64 eventType = 30;   // field 55
    qint64 gestureType = 23; // field 110: the desktop swipe
    qint64 phase = 1;        // field 132: 1 began, 2 changed, 4 ended
    qint64 motion = 1;       // field 123: horizontal
    double progress = 0;     // field 124
    double velocityX = 0;    // field 129
    double velocityY = 0;    // field 130

    bool operator==(const GestureFields &) const = default;
};

// Where the swipe engine's synthetic input goes. Called from a background thread,
// so implementations guard their own state.
class GestureSink {
public:
    virtual ~GestureSink() = default;

    // Synthetic input is allowed.
    virtual bool accessibilityTrusted() = 0;
    virtual std::optional<QPointF> pointerLocation() = 0;
    virtual void warpPointer(QPointF location) = 0;
    // The centre of the display with that UUID, or nothing when no display has it.
    virtual std::optional<QPointF> displayCentre(const QString &displayUuid) = 0;
    // Posts one gesture event; an event that cannot be made is skipped silently.
    virtual void post(const GestureFields &fields) = 0;
    // Sends whatever the sink held back of the events posted so far. A sink may
    // hold a run of steps and carry them out as one move; the engine calls this
    // after the steps of each attempt and before each pause between steps.
    virtual void flush() {}
};

} // namespace vorlune
