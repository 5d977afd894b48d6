#pragma once

#include "core/tour/Capability.h"

#include <QList>
#include <QWidget>
#include <functional>

class QLabel;

namespace vorlune::app {

// The welcome window's third step. Linux asks the user for no permission, so
// each row says whether what a feature needs is here, and what to install or
// start when it is not; then the note that every screen shows the same desktops.
// Read again each time it is refreshed.
class CapabilitiesStep : public QWidget {
    Q_OBJECT
public:
    explicit CapabilitiesStep(std::function<bool(Capability)> isAvailable, QWidget *parent = nullptr);

    void refresh();
    // What a row shows on its right: "Available", or what to do.
    QString statusText(Capability capability) const;

    static inline const QString availableText = QStringLiteral("Available");

private:
    struct Row {
        Capability capability;
        QLabel *mark;
        QLabel *status;
    };

    std::function<bool(Capability)> m_isAvailable;
    QList<Row> m_rows;
};

} // namespace vorlune::app
