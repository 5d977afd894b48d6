#pragma once

#include <QObject>

namespace vorlune {

// Changes of the desktop world that make the catalog read a fresh snapshot.
class SystemEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void activeDesktopChanged();
    void screenChanged();
    void woke();
};

} // namespace vorlune
