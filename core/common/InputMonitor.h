#pragma once

#include <QObject>
#include <QPoint>

namespace vorlune {

// Observes the whole session's keyboard and pointer without taking anything away
// from other programs: which modifiers are held, and any other key, click or scroll.
class InputMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Also report the pointer: where it moves and the left button. Off by default,
    // as it wakes the program on every movement.
    virtual void setPointerWatching(bool on) = 0;

signals:
    // The modifiers held now, as modifier flags.
    void flagsChanged(quint32 flags);
    // A key that is not a modifier, a mouse button or a scroll.
    void otherActivity();
    // While watching the pointer, in global coordinates (origin top left); each
    // batch of movements is reported once, at its last position.
    void pointerMoved(QPoint at);
    void leftButtonPressed(QPoint at);
    void leftButtonReleased(QPoint at);
};

} // namespace vorlune
