/*
 * Evaluates a damped spring in closed form, so the path depends on the time asked for and not on
 * the frame rate. The state is an offset and speed at a start time; retarget() and jump() rewrite
 * it, while the other methods only evaluate it. x and y swing independently with the same
 * parameters. Callers must pass times in seconds from one clock.
 */
#include "Vorlune/widgets/Spring.h"

#include <cmath>
#include <numbers>

namespace vorlune::app {

namespace {

// The offset from the target and its rate of change, t seconds after the point was
// at `offset` with `speed`, for a spring of the given stiffness and damping.
struct Swing {
    double omega;
    double zeta;

    std::pair<double, double> at(double offset, double speed, double t) const
    {
        const double decay = zeta * omega;
        const double envelope = std::exp(-decay * t);
        // The split is needed because `damped` falls to zero as zeta reaches 1, and b is divided
        // by it.
        if (zeta < 1) {
            const double damped = omega * std::sqrt(1 - zeta * zeta);
            const double a = offset;
            // Chosen so that the motion starts as given: at t = 0, x is a and v is b * damped -
            // decay * a, which equals speed.
            const double b = (speed + decay * a) / damped;
            const double c = std::cos(damped * t);
            const double s = std::sin(damped * t);
            const double x = envelope * (a * c + b * s);
            const double v = envelope * ((b * damped - decay * a) * c - (a * damped + decay * b) * s);
            return {x, v};
        }
        // Critically damped (or more, treated as critical).
        const double a = offset;
        const double b = speed + omega * a;
        const double x = envelope * (a + b * t);
        const double v = envelope * (b - omega * (a + b * t));
        return {x, v};
    }
};

Swing swingOf(const Spring::Parameters &parameters)
{
    // The floor of a millisecond keeps a zero response from dividing by zero. The default 0.3
    // gives an omega of about 20.9 per second.
    return Swing{2 * std::numbers::pi / std::max(parameters.response, 1e-3),
                 std::max(parameters.dampingFraction, 0.0)};
}

} // namespace

void Spring::jump(QPointF to)
{
    m_target = to;
    m_offset = QPointF();
    m_speed = QPointF();
}

void Spring::retarget(QPointF target, double now)
{
    // Place and speed are read before the target, offset and start change, since both are computed
    // from them. A point at 40 sent to 0 gets an offset of 40.
    const QPointF place = value(now);
    m_speed = velocity(now);
    m_offset = place - target;
    m_target = target;
    m_start = now;
}

QPointF Spring::value(double now) const
{
    if (m_offset.isNull() && m_speed.isNull())
        return m_target;
    // A time before the start counts as the start.
    const double t = std::max(0.0, now - m_start);
    const Swing swing = swingOf(m_parameters);
    return m_target + QPointF(swing.at(m_offset.x(), m_speed.x(), t).first, swing.at(m_offset.y(), m_speed.y(), t).first);
}

QPointF Spring::velocity(double now) const
{
    if (m_offset.isNull() && m_speed.isNull())
        return {};
    const double t = std::max(0.0, now - m_start);
    const Swing swing = swingOf(m_parameters);
    return QPointF(swing.at(m_offset.x(), m_speed.x(), t).second, swing.at(m_offset.y(), m_speed.y(), t).second);
}

bool Spring::settled(double now) const
{
    const QPointF off = value(now) - m_target;
    const QPointF speed = velocity(now);
    // Both tests are needed: an overshooting spring crosses the target at speed, and stands still
    // for an instant at its turning point away from it.
    return std::hypot(off.x(), off.y()) < 0.5 && std::hypot(speed.x(), speed.y()) < 20;
}

} // namespace vorlune::app
