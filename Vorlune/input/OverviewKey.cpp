/*
 * Holds a global grab on the overview key between start() and stop(), runs the action when it is
 * pressed, and reports each result through onProblem, where no value means no problem.
 */
#include "Vorlune/input/OverviewKey.h"

#include "Vorlune/state/SystemLog.h"
#include "core/common/KeyGrabber.h"

namespace vorlune::app {

OverviewKey::OverviewKey(KeyGrabber *grabber, std::function<void()> action,
                         std::function<void(const std::optional<QString> &)> onProblem)
    : m_grabber(grabber), m_action(std::move(action)), m_onProblem(std::move(onProblem))
{
}

OverviewKey::~OverviewKey()
{
    stop();
}

void OverviewKey::start()
{
    // A repeated start() thus neither grabs nor connects twice, and an earlier problem is cleared
    // before the new attempt.
    stop();
    if (!m_grabber) {
        report(QStringLiteral("Global keys need an X11 session."));
        return;
    }
    const auto grabbed = m_grabber->grab(combination());
    if (!grabbed) {
        SystemLog::write(QStringLiteral("Vorlune: the overview key could not be taken: ") + grabbed.error());
        report(grabbed.error());
        return;
    }
    m_grabbed = true;
    m_pressed = QObject::connect(m_grabber, &KeyGrabber::pressed, m_grabber, [this](KeyCombination pressed) {
        if (pressed == combination() && m_action)
            m_action();
    });
    SystemLog::write(QStringLiteral("Vorlune: the overview key opens the Board"));
    report(std::nullopt);
}

void OverviewKey::stop()
{
    QObject::disconnect(m_pressed);
    if (m_grabbed && m_grabber)
        m_grabber->release(combination());
    m_grabbed = false;
    // The destructor comes through here too, so whatever onProblem refers to must outlive this
    // object.
    report(std::nullopt);
}

void OverviewKey::report(const std::optional<QString> &problem)
{
    if (m_onProblem)
        m_onProblem(problem);
}

} // namespace vorlune::app
