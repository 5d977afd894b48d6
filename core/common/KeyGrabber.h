#pragma once

#include "core/common/KeyCombination.h"

#include <QObject>
#include <expected>

namespace vorlune {

// Takes key combinations for the whole session: pressing one anywhere calls back
// here instead of reaching the focused program.
class KeyGrabber : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Fails with a sentence when the combination cannot be taken, for example
    // because another program holds it.
    virtual std::expected<void, QString> grab(KeyCombination combination) = 0;
    virtual void release(KeyCombination combination) = 0;

signals:
    void pressed(vorlune::KeyCombination combination);
};

} // namespace vorlune
