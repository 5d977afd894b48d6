#pragma once

#include "Vorlune/state/ToastDuration.h"

#include <QPointer>
#include <QString>
#include <functional>

class QWidget;
class QTimer;

namespace vorlune::app {

// A short notice at the top centre of the screen under the pointer. It never takes
// focus or clicks, shows on every desktop, and a new one replaces the current one.
class Toast {
public:
    static void show(const QString &text, double seconds);
    // Through the owner's callback where it set one (a test writes the notices
    // down), else as a toast.
    static void showThrough(const std::function<void(const QString &text, double seconds)> &callback,
                            const QString &text, double seconds);
    // The notice shown now, for tests; null when none is.
    static QWidget *panel();

    static constexpr double standardDuration = standardToastDuration;
};

} // namespace vorlune::app
