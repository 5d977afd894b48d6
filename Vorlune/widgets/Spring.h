#pragma once

#include <QPointF>

namespace vorlune::app {

struct SpringParameters {
    // Seconds of one undamped swing.
    double response = 0.3;
    // 1 stops without overshoot; below 1 overshoots a little.
    double dampingFraction = 0.86;
};

// A point pulled towards a target by a damped spring, as a function of time: moving
// the target mid-flight keeps the point's place and speed, so a tile that is sent
// somewhere else while it moves turns smoothly instead of jumping.
class Spring {
public:
    using Parameters = SpringParameters;

    explicit Spring(Parameters parameters = {}) : m_parameters(parameters) {}

    // Sits still at the point from now on.
    void jump(QPointF to);
    // Heads for `target` from wherever the point is at `now`, with its speed.
    void retarget(QPointF target, double now);

    QPointF target() const { return m_target; }
    QPointF value(double now) const;
    QPointF velocity(double now) const;
    // Within half a pixel of the target and nearly still: the motion is over.
    bool settled(double now) const;

private:
    Parameters m_parameters;
    QPointF m_target;
    // At m_start the point was at m_target + m_offset, moving at m_speed.
    double m_start = 0;
    QPointF m_offset;
    QPointF m_speed;
};

} // namespace vorlune::app
