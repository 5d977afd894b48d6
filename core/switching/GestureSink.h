#pragma once

#include <QPointF>
#include <QString>
#include <optional>

namespace vorlune {

// One phase of a synthetic desktop swipe, as the swipe engine posts it to its
// sink. The X11 sink acts on the ended phase of a desktop swipe and moves one
// desktop the way the progress points.
struct SwipeEvent {
    qint64 eventType = 30;   // a gesture event
    qint64 gestureType = 23; // the desktop swipe
    qint64 phase = 1;        // 1 began, 2 changed, 4 ended
    qint64 motion = 1;       // horizontal
    double progress = 0;     // its sign tells the direction
    double velocityX = 0;
    double velocityY = 0;

    bool operator==(const SwipeEvent &) const = default;
};

// Where the swipe engine's synthetic input goes. Called from a background thread,
// so implementations guard their own state.
class GestureSink {
public:
    virtual ~GestureSink() = default;

    // Synthetic input is allowed.
    virtual bool canSynthesizeInput() = 0;
    virtual std::optional<QPointF> pointerLocation() = 0;
    virtual void warpPointer(QPointF location) = 0;
    // The centre of the display with that UUID, or nothing when no display has it.
    virtual std::optional<QPointF> displayCentre(const QString &displayUuid) = 0;
    // Posts one gesture event; an event that cannot be made is skipped silently.
    virtual void post(const SwipeEvent &fields) = 0;
    // Sends whatever the sink held back of the events posted so far. A sink may
    // hold a run of steps and carry them out as one move; the engine calls this
    // after the steps of each attempt and before each pause between steps.
    virtual void flush() {}
};

} // namespace vorlune
