#pragma once

#include "core/common/InputMonitor.h"

#include <QSet>
#include <memory>
#include <optional>

class QSocketNotifier;
typedef struct _XDisplay Display;

namespace vorlune::x11 {

// An InputMonitor over XInput2 raw events on the root window, on a connection of
// its own. Raw events only observe: every program still gets its input. While it
// watches the pointer, motion over the root window and, while a button is held,
// the moves of top-level windows also count, for pointers that make no raw
// motion; nothing is polled.
class RawInputMonitor : public InputMonitor {
    Q_OBJECT
public:
    explicit RawInputMonitor(QObject *parent = nullptr);
    ~RawInputMonitor() override;

    bool start() override;
    void stop() override;
    bool isRunning() const override { return m_display != nullptr; }
    void setPointerWatching(bool on) override;

private:
    void readEvents();
    quint32 currentFlags() const;
    void selectEvents();
    void followWindowMoves();
    std::optional<QPoint> pointer() const;

    Display *m_display = nullptr;
    int m_opcode = 0;
    bool m_watchPointer = false;
    std::optional<QPoint> m_lastPointer; // the position told last
    std::unique_ptr<QSocketNotifier> m_notifier;
    QSet<quint32> m_heldModifierKeys; // keycodes
    QSet<quint32> m_heldButtons;
    bool m_followingMoves = false; // the top-level windows' moves are selected
    QHash<quint32, quint32> m_modifierOfKeycode;
};

} // namespace vorlune::x11
