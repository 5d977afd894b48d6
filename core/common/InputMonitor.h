#pragma once

#include <QObject>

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

signals:
    // The modifiers held now, as modifier flags.
    void flagsChanged(quint32 flags);
    // A key that is not a modifier, a mouse button or a scroll.
    void otherActivity();
};

} // namespace vorlune
