#pragma once

#include "core/common/Clock.h"
#include "core/common/InputMonitor.h"
#include "core/common/ModifierFlags.h"

#include <QMetaObject>
#include <functional>

namespace vorlune::app {

// The modifiers of a Board chord, and whether it must be tapped twice.
struct ModifierChord {
    quint32 target = 0;
    bool doubleTap = false;

    bool operator==(const ModifierChord &) const = default;
};

// Recognises a tap of a chord of modifiers alone: the chord complete, then every
// modifier released within the window, with no other key, click or scroll between.
class ModifierTapMonitor {
public:

    ModifierTapMonitor(ModifierChord chord, std::function<void()> action, InputMonitor *input,
                       std::shared_ptr<Clock> clock = nullptr);
    ~ModifierTapMonitor();
    ModifierTapMonitor(const ModifierTapMonitor &) = delete;
    ModifierTapMonitor &operator=(const ModifierTapMonitor &) = delete;

    void start();
    void stop();
    bool isListening() const { return !m_connections.isEmpty(); }

    void handleFlagsChanged(quint32 flags);
    void cancel() { m_armed = false; }

    // Where a chord needs a key that X11 never reports (Fn), no tap can fire.
    bool canFire() const { return !(m_chord.target & modifier::function); }

    const double window = 0.6;
    const double doubleTapWindow = 0.4;

private:
    static constexpr double distantPast = -1e12;

    ModifierChord m_chord;
    std::function<void()> m_action;
    InputMonitor *m_input;
    std::shared_ptr<Clock> m_clock;
    QList<QMetaObject::Connection> m_connections;
    bool m_armed = false;
    double m_armedAt = distantPast;
    double m_lastTapAt = distantPast;
};

} // namespace vorlune::app
