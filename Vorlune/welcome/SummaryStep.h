#pragma once

#include <QWidget>

namespace vorlune::app {

class GlobalShortcuts;

// The welcome window's last step: the two shortcuts most used, to check or change.
class SummaryStep : public QWidget {
    Q_OBJECT
public:
    // Without shortcuts (tests, no X11) the recorders are left out.
    explicit SummaryStep(GlobalShortcuts *shortcuts, QWidget *parent = nullptr);
};

} // namespace vorlune::app
